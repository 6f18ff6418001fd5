// End to end on Linux: what any program of the session can put in the game's way. A notice
// record that is a FIFO, a device or too long; bus callers that come and go by the thousand.
// The game goes on answering and keeps its memory. (Tray announcements forged by any X
// client are played against a real tray in tests/hosts/xembed_test.cpp.)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "tests/linux/e2e/game_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr char AUTOSTART_LABEL[] = "Start at Login";
// Whatever is planted, the game answers the bus within a second.
constexpr Millis ANSWER_WAIT = 1000;
// More than a notice ever costs the game, far less than a record read without end.
constexpr long MEMORY_MARGIN_KB = 64 * 1024;
// A record names a bus name (255 bytes at most) and an id (ten digits at most) on a line.
constexpr size_t LONGEST_RECORD = 255 + 1 + 10 + 1;
// Callers that come and go: the first ones settle the game's heap, the rest are measured.
constexpr int SETTLING_CALLERS = 2000;
constexpr int MEASURED_CALLERS = 10000;
constexpr int CALLER_TIMEOUT_MS = 10000;
// Under a hundred bytes a caller on average: a game that remembers every caller keeps two
// to three hundred for each in the sanitized build.
constexpr long CALLERS_GROWTH_LIMIT_KB = MEASURED_CALLERS * 100 / 1024;

// The process's resident memory in KiB; -1 once it is gone.
long ResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// ---- the notice record ----

class HostileNotices : public LinuxGameTest {
protected:
    void TearDown() override
    {
        LinuxGameTest::TearDown();
        std::error_code ignored;
        fs::remove_all(session->ConfigHome() + "/autostart", ignored);
        fs::remove_all(Elsewhere(), ignored);
    }

    std::string Record() const
    {
        return session->Folder() + "/runtime/io.github.quadrune.Quadrune.notice";
    }
    std::string Elsewhere() const { return session->Folder() + "/elsewhere"; }

    // "Start at Login" with a folder at the entry's name: the game tells the player so, and
    // the notice reads the record first.
    void AskForANotice()
    {
        fs::create_directories(session->ConfigHome() +
                               "/autostart/io.github.quadrune.Quadrune.desktop");
        std::string error;
        for (const MenuItem& item : host.MenuItems(&error))
            if (item.label == AUTOSTART_LABEL) {
                EXPECT_EQ(host.ClickMenuItem(item.id), "");
                return;
            }
        ADD_FAILURE() << "no menu item " << AUTOSTART_LABEL << " " << error;
    }

    // Waits for the `count`th notification; a game whose memory runs away meanwhile is
    // stopped at once, before it takes the machine's.
    bool WaitForNoticeKeepingMemory(size_t count, long startKb)
    {
        const long long end = NowMs() + AT_ONCE;
        while (NowMs() < end) {
            if (host.Notifications().size() >= count)
                return true;
            const long nowKb = ResidentKb(game.Id());
            if (nowKb - startKb > MEMORY_MARGIN_KB) {
                ADD_FAILURE() << "the game's memory grew from " << startKb << " KiB to " << nowKb
                              << " KiB; stopped";
                game.Stop(0);
                return false;
            }
            SleepMs(20);
        }
        return false;
    }
};

// Whatever is at the record's name, the notice is sent, as a new one unless a record the
// game could have written names this server, and the game never stops serving the bus.
TEST_F(HostileNotices, ARecordThatIsNoShortPlainFileCountsAsNone)
{
    struct Planted {
        const char* name;
        std::function<void(const std::string& server)> plant;
        uint32_t replaces;
    };
    const std::string target = Elsewhere() + "/record";
    // This server's record, padded after its line to `size` bytes.
    const auto padded = [](const std::string& server, size_t size) {
        std::string record = server + " 1\n";
        return record + std::string(size - record.size(), ' ');
    };
    const Planted cases[] = {
        {"a FIFO nothing writes into", [&](const std::string&) { mkfifo(Record().c_str(), 0600); },
         0},
        {"a link to /dev/zero", [&](const std::string&) { fs::create_symlink("/dev/zero", Record()); },
         0},
        {"a link to a record of this server",
         [&](const std::string& server) {
             std::ofstream(target) << server << " 1\n";
             fs::create_symlink(target, Record());
         },
         0},
        {"a record as long as a record can be",
         [&](const std::string& server) { std::ofstream(Record()) << padded(server, LONGEST_RECORD); },
         1},
        {"a record one byte longer",
         [&](const std::string& server) {
             std::ofstream(Record()) << padded(server, LONGEST_RECORD + 1);
         },
         0},
    };
    int launches = 0;
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(Record(), ignored);
        fs::create_directories(Elsewhere());
        c.plant(host.NotificationServer());
        Launch();
        ASSERT_TRUE(host.WaitForRegistrations(++launches, START_WAIT)) << "the item never registered";
        const size_t notices = host.Notifications().size();
        const long startKb = ResidentKb(game.Id());

        AskForANotice();
        EXPECT_TRUE(WaitForNoticeKeepingMemory(notices + 1, startKb)) << "no notification";
        const std::vector<Notification> told = host.Notifications();
        if (told.size() > notices) {
            EXPECT_EQ(told[notices].replacesId, c.replaces);
        }
        EXPECT_TRUE(host.ItemAnswers(ANSWER_WAIT)) << "the game stopped answering the bus";
        const long endKb = ResidentKb(game.Id());
        EXPECT_LT(endKb - startKb, MEMORY_MARGIN_KB) << startKb << " KiB, then " << endKb << " KiB";
        game.Stop();
    }
}

// ---- callers on the bus ----

class HostileCallers : public LinuxGameTest {
protected:
    // Connects as a new client of the bus, scrolls by nothing once, and leaves: the bus
    // never gives its unique name again.
    bool ScrollAsNewCaller()
    {
        GError* error = nullptr;
        GDBusConnection* caller = g_dbus_connection_new_for_address_sync(
            session->BusAddress().c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (caller == nullptr) {
            ADD_FAILURE() << "no connection to the bus: " << error->message;
            g_error_free(error);
            return false;
        }
        GVariant* reply = g_dbus_connection_call_sync(
            caller, host.ItemBusName().c_str(), host.ItemPath().c_str(),
            "org.kde.StatusNotifierItem", "Scroll", g_variant_new("(is)", 0, "vertical"), nullptr,
            G_DBUS_CALL_FLAGS_NONE, CALLER_TIMEOUT_MS, nullptr, nullptr);
        if (reply != nullptr)
            g_variant_unref(reply);
        g_dbus_connection_close_sync(caller, nullptr, nullptr);
        g_object_unref(caller);
        return reply != nullptr;
    }

    // How many of `count` new callers were answered.
    int ScrollAsNewCallers(int count)
    {
        int answered = 0;
        for (int i = 0; i < count; i++)
            answered += ScrollAsNewCaller() ? 1 : 0;
        return answered;
    }
};

// What the game learns of a caller goes with it. The sanitizer's quarantine, which holds on
// to every freed block for a while, is switched off: the game's memory then shows what it
// keeps, and a few hundred bytes for each caller that has gone add up to megabytes.
TEST_F(HostileCallers, CallersThatComeAndGoLeaveNothingBehind)
{
    const char* inherited = std::getenv("ASAN_OPTIONS");
    Launch({std::string("ASAN_OPTIONS=") + (inherited != nullptr ? inherited : "") +
            ":quarantine_size_mb=0"});
    ASSERT_TRUE(host.WaitForRegistrations(1, START_WAIT)) << "the item never registered";
    // Paused, the game neither falls nor ends (whose box would load GTK meanwhile).
    EXPECT_EQ(host.CallItem("Activate", g_variant_new("(ii)", 0, 0)), "");
    ASSERT_TRUE(WaitForPaused(AT_ONCE)) << "Activate did not pause";
    EXPECT_EQ(ScrollAsNewCallers(SETTLING_CALLERS), SETTLING_CALLERS);
    const long settledKb = ResidentKb(game.Id());
    EXPECT_EQ(ScrollAsNewCallers(MEASURED_CALLERS), MEASURED_CALLERS);
    const long endKb = ResidentKb(game.Id());
    std::cout << MEASURED_CALLERS << " callers: " << settledKb << " KiB, then " << endKb
              << " KiB\n";
    EXPECT_LT(endKb - settledKb, CALLERS_GROWTH_LIMIT_KB) << "the game's memory grew with the callers";
    EXPECT_TRUE(host.ItemAnswers(ANSWER_WAIT));
}

} // namespace
