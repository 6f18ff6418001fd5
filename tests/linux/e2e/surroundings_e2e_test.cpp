// End to end on Linux: what the program meets besides a friendly panel: requests of any
// size on its bus objects, arguments, no display or one that goes away, a stranger holding
// its name, a watcher that keeps refusing it, and the test bus's own socket.
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/linux/e2e/game_fixture.h"

namespace {

// At four bytes an id, a list of this many comes to 4,000,000 bytes of array.
constexpr int MILLION = 1000000;
constexpr Millis GET_WAIT = 3000;            // the item answers a Get after any call
constexpr Millis BIG_CALL_WAIT = 60000;      // a reply to a call of millions of elements
constexpr int MANY_NAMES = 200000;         // strings are dearer to parse than numbers
constexpr int MANY_EVENTS = 100000;
// The menu: the root 0, then Pause 1, Start at Login 3, a separator 4 and Close 2.
constexpr gint32 UNKNOWN_ID = 5;
// The stranger takes this bus name before the game starts, and the test then looks for the same
// text in the line the game prints about it.
constexpr char INSTANCE_NAME[] = "io.github.quadrune.Quadrune";
// Counted rather than waited for, since the test is about how often the line appears, not only
// whether it does.
constexpr char REFUSED_LINE[] = "the tray did not take the icon";

// Neither class adds anything to the fixture; they only sort the tests into two suites.
class Requests : public LinuxGameTest {};
class Surroundings : public LinuxGameTest {};

// ---- building requests ----

GVariant* Ids(const std::vector<gint32>& ids)
{
    // GLib copies the elements, so the vector may go as soon as this returns. The type is given
    // explicitly, so an empty vector still makes a valid empty "ai". The result is a floating
    // reference, which g_variant_new takes over through "@ai"; nobody unrefs it here.
    return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, ids.data(), ids.size(), sizeof(gint32));
}

std::vector<gint32> Repeated(gint32 id, int count)
{
    // Parentheses matter: braces would make a list of two elements, the count and the id.
    return std::vector<gint32>(static_cast<size_t>(count), id);
}

// `count` ids counting up from `first`, then `last` when it is not 0.
std::vector<gint32> Counting(gint32 first, int count, gint32 last = 0)
{
    std::vector<gint32> ids;
    for (int i = 0; i < count; i++)
        ids.push_back(first + i);
    // Counting(5, 300000, 2) gives 5 to 300004 and then 2. As 0 stands for "no last id", the
    // menu's root cannot be asked for this way.
    if (last != 0)
        ids.push_back(last);
    return ids;
}

GVariant* Names(const std::vector<std::string>& names)
{
    GVariantBuilder builder;
    // Naming the type up front lets an empty list end as a valid empty "as"; a builder with an
    // indefinite type could not be ended without an element. Each string is copied, and the result
    // is floating like that of Ids.
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const std::string& name : names)
        g_variant_builder_add(&builder, "s", name.c_str());
    return g_variant_builder_end(&builder);
}

std::vector<std::string> NamesRepeated(const std::string& name, int count)
{
    return std::vector<std::string>(static_cast<size_t>(count), name);
}

// `count` names no item has, then `last`.
std::vector<std::string> StrangeNamesThen(int count, const std::string& last)
{
    std::vector<std::string> names;
    // The number makes every name different, so a program that only drops repeated names still has
    // the whole list to get through before `last`.
    for (int i = 0; i < count; i++)
        names.push_back("no-such-property-" + std::to_string(i));
    names.push_back(last);
    return names;
}

GVariant* Events(gint32 id, const char* eventId, int count)
{
    GVariantBuilder builder;
    // An event is the item's id, the event's name, its data as a variant and a timestamp. Each
    // round makes a new empty string for the data, because the builder takes over the floating
    // value it is given.
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(isvu)"));
    for (int i = 0; i < count; i++)
        g_variant_builder_add(&builder, "(isvu)", id, eventId, g_variant_new_string(""), 0u);
    return g_variant_builder_end(&builder);
}

// 1 << 20 is 1,048,576 characters. It is built once and shared by the rows that send a megabyte
// name, data or orientation.
const std::string LONG_TEXT(1 << 20, 'x');

// ---- reading answers ----

std::string PropertyNames(GVariant* properties)
{
    std::string names;
    GVariantIter iter;
    const char* name = nullptr;
    g_variant_iter_init(&iter, properties);
    // "&s" lends a pointer into the dictionary instead of a copy, so there is nothing to free, and
    // the null skips the value. Names keep the order of the reply, so a comparison with this text
    // checks the order as well as the set.
    while (g_variant_iter_next(&iter, "{&sv}", &name, nullptr))
        names += (names.empty() ? "" : ",") + std::string(name);
    return "{" + names + "}";
}

// "id{names}" and its children in brackets: "0{}(1{label} 2{label})".
std::string LayoutText(GVariant* layout)
{
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    // The "@" forms hand out new references, which are released once the children have been read.
    g_variant_get(layout, "(i@a{sv}@av)", &id, &properties, &children);
    std::string text = std::to_string(id) + PropertyNames(properties);
    std::string inner;
    for (gsize i = 0; i < g_variant_n_children(children); i++) {
        GVariant* child = g_variant_get_child_value(children, i);
        // The children are an "av": each one is an item boxed in a variant and must be unboxed
        // before it can be read as "(ia{sv}av)". Box and item are separate references, so both are
        // released.
        GVariant* item = g_variant_get_variant(child);
        inner += (inner.empty() ? "" : " ") + LayoutText(item);
        g_variant_unref(item);
        g_variant_unref(child);
    }
    g_variant_unref(properties);
    g_variant_unref(children);
    // Brackets appear only around children that were sent, so a reply cut off at depth 0 reads
    // "0{}" and not "0{}()".
    return inner.empty() ? text : text + "(" + inner + ")";
}

std::string IdsText(GVariant* ids)
{
    std::string text;
    for (gsize i = 0; i < g_variant_n_children(ids); i++) {
        GVariant* id = g_variant_get_child_value(ids, i);
        text += (text.empty() ? "" : " ") + std::to_string(g_variant_get_int32(id));
        g_variant_unref(id);
    }
    // The brackets stay for an empty list, so that two lists side by side can be told apart: "[]
    // [5 6]" is an empty one and then two ids.
    return "[" + text + "]";
}

// The answer to any of the methods in the table, short enough to compare.
std::string AnswerText(GVariant* reply)
{
    const std::string type = g_variant_get_type_string(reply);
    if (type == "(u(ia{sv}av))") {
        // Child 0 is the layout's revision number. It is left out, so the expected text does not
        // depend on how often the menu has changed.
        GVariant* layout = g_variant_get_child_value(reply, 1);
        std::string text = LayoutText(layout);
        g_variant_unref(layout);
        return text;
    }
    std::string text;
    // A reply without values never enters this loop and gives "", which is what the rows for Event
    // and Scroll expect.
    for (gsize i = 0; i < g_variant_n_children(reply); i++) {
        GVariant* part = g_variant_get_child_value(reply, i);
        if (g_variant_is_of_type(part, G_VARIANT_TYPE("a(ia{sv})"))) {
            for (gsize j = 0; j < g_variant_n_children(part); j++) {
                gint32 id = 0;
                GVariant* properties = nullptr;
                g_variant_get_child(part, j, "(i@a{sv})", &id, &properties);
                text += (text.empty() ? "" : " ") + std::to_string(id) + PropertyNames(properties);
                g_variant_unref(properties);
            }
        } else if (g_variant_is_of_type(part, G_VARIANT_TYPE("ai"))) {
            text += (text.empty() ? "" : " ") + IdsText(part);
        } else {
            // A value of some other type shows as its type string, such as "b" for a boolean, so
            // an unexpected reply fails the comparison and tells what came instead.
            text += (text.empty() ? "" : " ") + std::string(g_variant_get_type_string(part));
        }
        g_variant_unref(part);
    }
    return text;
}

struct Request {
    const char* name;
    bool onMenu;
    const char* method;
    // A function rather than a finished value: each body is built when its row is sent, so the
    // lists of a million elements are not all in memory together.
    std::function<GVariant*()> args;
    const char* answer;   // AnswerText of the reply, or "error: " and a part of its message
};

// Every request is answered with what the menu holds, once per item however often the
// request names it, and leaves the game answering at once. (The memory a call costs is
// measured by the benchmark, on the release build.)
TEST_F(Requests, AnyRequestCostsWhatTheMenuHasAndTheGameAnswersAfterIt)
{
    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    // The rows run in order against one running game. In the expected texts the root and the
    // separator have no label, hence "0{}" and "4{}", and items come in menu order, 0 1 3 4 2. Any
    // negative depth means the whole tree, as the largest one does. Unknown ids are reported
    // without repeats and cut short: 100,000 events of item 5 give "[5]", and a million ids from 5
    // upwards give just 5 to 9.
    const Request requests[] = {
        {"a million times one id", true, "GetGroupProperties",
         [] { return g_variant_new("(@ai@as)", Ids(Repeated(1, MILLION)), Names({})); }, "1{type,label,enabled,visible}"},
        {"300,000 unknown ids, then one known", true, "GetGroupProperties",
         [] { return g_variant_new("(@ai@as)", Ids(Counting(UNKNOWN_ID, 300000, 2)), Names({})); }, "2{type,label,enabled,visible}"},
        {"the two items alternately, 200,000 names", true, "GetGroupProperties",
         [] {
             std::vector<gint32> ids;
             // Gives 1, 2, 1, 2 and so on, so equal ids never stand next to each other: dropping
             // only neighbouring repeats would not bring the answer down to two items.
             for (int i = 0; i < MILLION; i++)
                 ids.push_back(1 + i % 2);
             return g_variant_new("(@ai@as)", Ids(ids), Names(NamesRepeated("label", MANY_NAMES)));
         },
         "1{label} 2{label}"},
        {"no ids: every item", true, "GetGroupProperties",
         [] { return g_variant_new("(@ai@as)", Ids({}), Names({"label"})); }, "0{} 1{label} 3{label} 4{} 2{label}"},
        {"only names no item has", true, "GetGroupProperties",
         [] { return g_variant_new("(@ai@as)", Ids({1}), Names(StrangeNamesThen(MANY_NAMES, LONG_TEXT))); }, "1{}"},
        {"a long list of strange names before a real one", true, "GetGroupProperties",
         [] { return g_variant_new("(@ai@as)", Ids({2}), Names(StrangeNamesThen(MANY_NAMES, "label"))); }, "2{label}"},
        {"depth -2147483648", true, "GetLayout",
         [] { return g_variant_new("(ii@as)", 0, INT_MIN, Names({"label"})); }, "0{}(1{label} 3{label} 4{} 2{label})"},
        {"depth 2147483647", true, "GetLayout",
         [] { return g_variant_new("(ii@as)", 0, INT_MAX, Names({"label"})); }, "0{}(1{label} 3{label} 4{} 2{label})"},
        {"depth -1", true, "GetLayout",
         [] { return g_variant_new("(ii@as)", 0, -1, Names({"label"})); }, "0{}(1{label} 3{label} 4{} 2{label})"},
        {"depth 0", true, "GetLayout",
         [] { return g_variant_new("(ii@as)", 0, 0, Names({"label"})); }, "0{}"},
        {"an item below the root, depth -2147483648", true, "GetLayout",
         [] { return g_variant_new("(ii@as)", 1, INT_MIN, Names({})); }, "1{type,label,enabled,visible}"},
        {"200,000 names asked of the layout", true, "GetLayout",
         [] { return g_variant_new("(ii@as)", 0, -1, Names(NamesRepeated("visible", MANY_NAMES))); },
         "0{}(1{visible} 3{visible} 4{visible} 2{visible})"},
        {"an unknown parent", true, "GetLayout",
         [] { return g_variant_new("(ii@as)", INT_MIN, INT_MIN, Names({})); }, "error: No menu item -2147483648"},
        {"a property with a megabyte name", true, "GetProperty",
         [] { return g_variant_new("(is)", 1, LONG_TEXT.c_str()); }, "error: No such property of menu item 1"},
        {"an event with a megabyte name and data", true, "Event",
         [] { return g_variant_new("(isvu)", 2, LONG_TEXT.c_str(), g_variant_new_string(LONG_TEXT.c_str()), 0u); }, ""},
        {"100,000 events of an unknown item", true, "EventGroup",
         [] { return g_variant_new("(@a(isvu))", Events(UNKNOWN_ID, "clicked", MANY_EVENTS)); }, "[5]"},
        {"a million distinct unknown ids about to show", true, "AboutToShowGroup",
         [] { return g_variant_new("(@ai)", Ids(Counting(UNKNOWN_ID, MILLION))); }, "[] [5 6 7 8 9]"},
        {"a scroll with a megabyte orientation", false, "Scroll",
         [] { return g_variant_new("(is)", 120, LONG_TEXT.c_str()); }, ""},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        std::string error;
        GVariant* reply = host.Call(r.onMenu, r.method, r.args(), BIG_CALL_WAIT, &error);
        if (reply != nullptr) {
            EXPECT_EQ(AnswerText(reply), r.answer);
            g_variant_unref(reply);
        } else {
            const std::string expected = r.answer;
            // A call may fail only where the row expects it. Searching backwards from position 0
            // tests for the prefix alone, and substr(7) then skips the seven characters of "error:
            // ". A row that expects an error but gets a reply fails in the comparison above.
            ASSERT_EQ(expected.rfind("error: ", 0), 0u) << "the call failed: " << error;
            EXPECT_NE(error.find(expected.substr(7)), std::string::npos) << error;
            // The property name in one request is over a million characters long, so an error that
            // quoted it would be far above this limit.
            EXPECT_LT(error.size(), 200u) << "the error repeats the request";
        }
        // Fatal, because the remaining rows need the same process.
        ASSERT_TRUE(game.Running()) << "the game ended";
        EXPECT_TRUE(host.ItemAnswers(GET_WAIT)) << "no answer to a Get after the call";
    }
}

// One group of many clicks on Pause is one click: the game ends up paused, not toggled
// back and forth as often as the group repeats it.
TEST_F(Requests, AGroupOfClicksClicksEachItemOnce)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    std::string error;
    // The count is even on purpose of the check: 100,000 separate toggles would end unpaused, so a
    // paused game at the end shows that the group did not toggle once per event.
    GVariant* reply = host.Call(true, "EventGroup", g_variant_new("(@a(isvu))", Events(1, "clicked", MANY_EVENTS)),
                                BIG_CALL_WAIT, &error);
    ASSERT_NE(reply, nullptr) << error;
    // The reply lists ids that were not found; item 1 exists, so the list is empty.
    EXPECT_EQ(AnswerText(reply), "[]");
    g_variant_unref(reply);
    EXPECT_TRUE(WaitForPaused(AT_ONCE, &reading)) << Describe(reading);
    EXPECT_TRUE(host.ItemAnswers(GET_WAIT));
}

// ---- arguments and a missing display ----



// Runs the game to its end with both outputs kept apart.
Finished RunGame(const std::vector<std::string>& arguments, const Environment& environment, Millis timeout)
{
    // The program itself goes first, as argv[0], and the case's arguments follow.
    std::vector<std::string> argv = {GameProgram()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunToEnd(argv, environment, timeout);
}

struct Invocation {
    std::vector<std::string> arguments;
    int code;
    const char* out;   // a part of standard output; "" for none at all
    const char* err;   // a part of standard error; "" for none at all
};

// No display and a bus that cannot be reached: an answer that needed either would fail.
TEST(Arguments, HelpAndVersionAnswerAndAnythingElseIsAUsageError)
{
    const Environment nowhere = EnvironmentWith(
        {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus", "NO_AT_BRIDGE=1"});
    // The table below keeps pointers into this string, so it must outlive the loop.
    // QUADRUNE_VERSION has to be a string literal for the pieces to join.
    const std::string version = "quadrune " QUADRUNE_VERSION "\n";
    // The first argument decides: "--help --typo" succeeds while "--typo --help" is a usage error
    // with code 2. An empty argument still counts as an argument. Only the last row, with none at
    // all, gets as far as looking for a display, and ends with 1.
    const Invocation invocations[] = {
        {{"--help"}, 0, "Usage: quadrune [--help | --version]", ""},
        {{"--version"}, 0, version.c_str(), ""},
        {{"--help", "--typo"}, 0, "Usage: quadrune", ""},
        {{"--version", "--help"}, 0, version.c_str(), ""},
        {{"--typo"}, 2, "", "unrecognised argument '--typo'"},
        {{"--typo", "--help"}, 2, "", "Usage: quadrune"},
        {{"-h"}, 2, "", "Usage: quadrune"},
        {{"help"}, 2, "", "Usage: quadrune"},
        {{"--version=2"}, 2, "", "Usage: quadrune"},
        {{""}, 2, "", "Usage: quadrune"},
        {{}, 1, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
    };
    for (const Invocation& i : invocations) {
        std::string shown;
        // The quotes make an empty argument visible as '' in a failure's trace.
        for (const std::string& a : i.arguments)
            shown += "'" + a + "' ";
        SCOPED_TRACE(shown);
        const Finished run = RunGame(i.arguments, nowhere, EXIT_WAIT);
        ASSERT_TRUE(run.ended) << "it kept running";
        EXPECT_EQ(run.code, i.code) << run.err;
        const std::string out = i.out;
        const std::string err = i.err;
        // Empty needs its own branch: find("") succeeds on any text, so unwanted output would pass
        // unnoticed.
        if (out.empty())
            EXPECT_EQ(run.out, "");
        else
            EXPECT_NE(run.out.find(out), std::string::npos) << run.out;
        if (err.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(err), std::string::npos) << run.err;
    }
}

TEST(Arguments, VersionIsTheWholeLine)
{
    // The table above looks only for a part of the output. Here the whole text is compared, so an
    // extra line before or after the version fails.
    const Finished run = RunGame({"--version"}, EnvironmentWith({"DISPLAY"}), EXIT_WAIT);
    EXPECT_EQ(run.out, "quadrune " QUADRUNE_VERSION "\n");
    EXPECT_EQ(run.code, 0);
}

// ---- a display that goes away, a stranger, a refusing watcher, the bus's socket ----

TEST_F(Surroundings, WhenTheDisplayGoesAwayTheGameSaysSoAndExitsWithOne)
{
    DesktopSession doomed;
    std::string error;
    ASSERT_TRUE(doomed.Start(&error)) << error;
    // Only the display comes from the second session. The game still registers with the fixture's
    // panel, so `host` can follow it while its display is taken away.
    Launch({"DISPLAY=" + doomed.Display()});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(host.WaitForRegistrations(1, START_WAIT));
    // Stopping the display before the game is up would test a failed start instead. Any picture
    // will do, so this does not wait for a particular one.
    ASSERT_TRUE(host.WaitForIcon([](const IconReading& r) { return !r.pixmaps.empty(); }, START_WAIT));
    doomed.Stop();
    int code = -1;
    ASSERT_TRUE(game.WaitForExit(EXIT_WAIT, &code)) << "the game hangs without its display";
    EXPECT_EQ(code, 1);
    EXPECT_NE(game.WaitForLine("lost the connection to the X display " + doomed.Display(), AT_ONCE), "");
}

std::string OwnProcessName()
{
    // The kernel keeps at most 15 characters of a process name here, so this can be shorter than
    // the program's file name. getline drops the line break at the end.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The test program holds the name: it is no game, though its name says "quadrune".
TEST_F(Surroundings, AStrangerHoldingTheNameIsNamedAndTheGameExitsWithOne)
{
    GError* failure = nullptr;
    // A connection of its own, not GLib's shared one, so the test can close it freely. The message
    // bus flag makes GLib say Hello to the bus, which a client must do before it may ask for a
    // name.
    GDBusConnection* stranger = g_dbus_connection_new_for_address_sync(
        session->BusAddress().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &failure);
    // GLib sets the error whenever it returns null, and the message is read only if the assertion
    // fails.
    ASSERT_NE(stranger, nullptr) << failure->message;
    GVariant* taken = g_dbus_connection_call_sync(
        stranger, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", INSTANCE_NAME, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        nullptr);
    ASSERT_NE(taken, nullptr);
    g_variant_unref(taken);

    Launch();
    int code = -1;
    // Kept in a variable so that the stranger is closed before the assertion, which would return
    // early and leave the connection open. The name must stay taken until the game has ended.
    const bool ended = game.WaitForExit(START_WAIT, &code);
    g_dbus_connection_close_sync(stranger, nullptr, nullptr);
    g_object_unref(stranger);
    ASSERT_TRUE(ended) << "the game kept running";
    EXPECT_EQ(code, 1);
    const std::string line = game.WaitForLine(INSTANCE_NAME, AT_ONCE);
    // The closing bracket is left out of the expected text, so only the pid and the start of what
    // stands in brackets are compared.
    EXPECT_NE(line.find("process " + std::to_string(getpid()) + " (" + OwnProcessName()), std::string::npos)
        << line;
    EXPECT_EQ(game.CountLines("already running"), 0u);
    EXPECT_EQ(host.Registrations(), 0);
}

TEST_F(Surroundings, AWatcherThatKeepsRefusingIsToldOfOnceAMinute)
{
    constexpr int RESTARTS = 8;
    // Set before the launch, so that the very first registration is already refused.
    host.RefuseRegistrations(true);
    Launch();
    ASSERT_FALSE(HasFailure());
    const long long end = NowMs() + START_WAIT;
    while (host.RefusedRegistrations() < 1 && NowMs() < end)
        SleepMs(20);
    // Exactly one: the loop below counts from here, and a further try with the same watcher would
    // upset its numbers.
    ASSERT_EQ(host.RefusedRegistrations(), 1);
    for (int restart = 2; restart <= RESTARTS; restart++) {
        SCOPED_TRACE(restart);
        host.StopWatcher();
        ASSERT_TRUE(host.StartWatcher());
        // Each restart gets a full wait of its own, so slow rounds do not use up the time of later
        // ones.
        const long long until = NowMs() + START_WAIT;
        while (host.RefusedRegistrations() < restart && NowMs() < until)
            SleepMs(20);
        // One new try per watcher: after the third start the count must be 3, neither 2 nor 4.
        ASSERT_EQ(host.RefusedRegistrations(), restart);
    }
    // Leaves time for a late second line to arrive before the lines are counted.
    SleepMs(FALL_STEP);
    EXPECT_EQ(game.CountLines(REFUSED_LINE), 1u);

    // A watcher that takes the item again is served as before, without a word.
    host.RefuseRegistrations(false);
    // Accepting again is not enough by itself; the game is given a newly started watcher to
    // register with.
    host.StopWatcher();
    ASSERT_TRUE(host.StartWatcher());
    ASSERT_TRUE(host.WaitForRegistrations(1, START_WAIT));
    IconReading reading;
    EXPECT_TRUE(WaitForGame(START_WAIT, &reading)) << Describe(reading);
    EXPECT_EQ(game.CountLines(REFUSED_LINE), 1u);
}

TEST_F(Surroundings, TheTestBusListensInTheSessionsOwnFolder)
{
    // The slash after the folder keeps a folder whose name merely begins the same from matching,
    // and position 0 ties the match to the start of the address.
    EXPECT_EQ(session->BusAddress().rfind("unix:path=" + session->Folder() + "/", 0), 0u) << session->BusAddress();
    EXPECT_TRUE(std::filesystem::is_socket(session->BusSocket()));
    // The game and the panel meet on it.
    const IconReading first = LaunchAndWaitForFirstPicture();
    EXPECT_FALSE(first.pixmaps.empty());
}

} // namespace
