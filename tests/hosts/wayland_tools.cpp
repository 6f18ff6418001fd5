// Commands, scratch folders, a scratch user and screenshot files for the Wayland hosts.
#include "tests/hosts/wayland_tools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

// Runs helper programs to their end and turns the outcome into true or an error text; useradd,
// chown and userdel for the scratch user all go through this. Screenshots become packed 0xRRGGBB
// pixels, PPM files read by hand and other formats through gdk-pixbuf. The bus functions open a
// private connection, poll with it until something answers or time runs out, then close it. A
// ScratchUser has an empty name until Make has created an account as root, and while the name is
// empty its other methods change nothing. An empty string returned means success from the loaders
// and waits, but failure from MakeScratchFolder.
bool RunCommand(const std::vector<std::string>& argv, const Environment& environment, std::string* output,
                std::string* error, Millis timeout)
{
    const Finished run = RunToEnd(argv, environment, timeout);
    // Filled in before the outcome is judged, so a caller has the text of a failed or unfinished
    // command too. Only `output` may be null; `error` is written without a check.
    if (output != nullptr)
        *output = run.out + run.err;
    if (!run.ended) {
        *error = argv[0] + " did not finish";
        return false;
    }
    if (run.code != 0) {
        *error = argv[0] + " failed (exit " + std::to_string(run.code) + "): " + run.out + run.err;
        return false;
    }
    return true;
}

std::string MakeScratchFolder(const std::string& name)
{
    // mkdtemp replaces the six X in place, so the pattern must be a writable string of its own.
    // The folder is created with mode 0700: a program run as the scratch user can enter it only
    // after Own has handed it over.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quadrune-" + name + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return "";
    return pattern;
}

ScratchUser::~ScratchUser()
{
    if (name.empty())
        return;
    std::string output, error;
    // A destructor has nobody to report to, so the result is dropped. userdel refuses a user that
    // still has running processes, so programs started through Wrap must have ended before this
    // object goes.
    RunCommand({"userdel", name}, EnvironmentWith({}), &output, &error);
}

bool ScratchUser::Make(std::string* error)
{
    // Without root no account can be made and none is needed: the name stays empty, and Wrap and
    // Own then leave command and files as they are.
    if (geteuid() != 0)
        return true;
    // The process id keeps test processes running side by side apart: process 4321 makes
    // qr-host-4321. A second ScratchUser in the same process would ask for the same name, and its
    // useradd would fail.
    const std::string candidate = "qr-host-" + std::to_string(getpid());
    std::string output;
    if (!RunCommand({"useradd", "--system", "--user-group", "--no-create-home", "--shell", "/usr/sbin/nologin",
                     candidate},
                    EnvironmentWith({}), &output, error))
        return false;
    // Set only once useradd has succeeded, so the destructor cannot delete an account that this
    // object did not create.
    name = candidate;
    return true;
}

std::vector<std::string> ScratchUser::Wrap(const std::vector<std::string>& argv) const
{
    if (name.empty())
        return argv;
    // The user's name also serves as the group's, because Make passes --user-group. The closing
    // "--" ends setpriv's own options, so dashes in argv reach the wrapped program.
    std::vector<std::string> wrapped = {"setpriv", "--reuid=" + name, "--regid=" + name, "--init-groups", "--"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

bool ScratchUser::Own(const std::string& path, std::string* error) const
{
    if (name.empty())
        return true;
    std::string output;
    return RunCommand({"chown", "-R", name + ":" + name, path}, EnvironmentWith({}), &output, error);
}

namespace {

// A binary PPM (P6, maxval 255) as grim writes it: quicker to write and read than a PNG.
std::string LoadPpm(const std::string& path, ScreenImage* image)
{
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    file >> magic >> image->width >> image->height >> maxValue;
    // Exactly one whitespace byte parts the header from the pixels, and >> leaves it unread.
    // Skipping more would swallow pixel bytes that happen to look like whitespace.
    file.get();
    if (!file || magic != "P6" || maxValue != 255 || image->width <= 0 || image->height <= 0)
        return "not a PPM screenshot: " + path;
    // Each factor is widened before multiplying, so the byte count is not computed in int.
    std::vector<unsigned char> bytes(static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 3);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        return "short PPM screenshot: " + path;
    image->pixels.resize(bytes.size() / 3);
    // Three bytes make one pixel with red on top: FF 80 00 becomes 0xFF8000.
    for (size_t i = 0; i < image->pixels.size(); i++)
        image->pixels[i] = (uint32_t{bytes[3 * i]} << 16) | (uint32_t{bytes[3 * i + 1]} << 8) | bytes[3 * i + 2];
    return "";
}

} // namespace

std::string LoadScreenFile(const std::string& path, ScreenImage* image, std::vector<uint8_t>* alpha)
{
    // The ending alone picks the reader, and its case counts: "shot.PPM" goes to gdk-pixbuf.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ppm") == 0) {
        const std::string error = LoadPpm(path, image);
        if (alpha != nullptr)
            alpha->assign(image->pixels.size(), 255);
        return error;
    }
    GError* failure = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &failure);
    if (pixbuf == nullptr) {
        std::string why = "cannot read " + path + ": " + (failure != nullptr ? failure->message : "?");
        g_clear_error(&failure);
        return why;
    }
    image->width = gdk_pixbuf_get_width(pixbuf);
    image->height = gdk_pixbuf_get_height(pixbuf);
    image->pixels.assign(static_cast<size_t>(image->width) * static_cast<size_t>(image->height), 0);
    // Opaque is the default; the loop below overwrites it only for images with a fourth channel.
    if (alpha != nullptr)
        alpha->assign(image->pixels.size(), 255);
    // Rows may be padded, so a row starts at a multiple of the stride, not of width times
    // channels. With 5 pixels of 3 bytes and a stride of 16, pixel (2, 1) starts at byte 16 + 6 =
    // 22.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* bytes = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < image->height; y++) {
        for (int x = 0; x < image->width; x++) {
            const guchar* p = bytes + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * channels;
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(image->width) + static_cast<size_t>(x);
            image->pixels[at] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            if (alpha != nullptr && channels == 4)
                (*alpha)[at] = p[3];
        }
    }
    // `bytes` points into the pixbuf, so it is released only after the last pixel is copied.
    g_object_unref(pixbuf);
    return "";
}

std::string LastLines(ChildProcess& process, size_t count)
{
    const std::vector<std::string> lines = process.Lines();
    std::string text;
    // The comparison keeps the unsigned subtraction from wrapping: 10 lines with a count of 8
    // start at index 2, 3 lines start at 0.
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); i++)
        text += "\n  " + lines[i];
    return text;
}

ScreenRect ChangedArea(const ScreenImage& before, const ScreenImage& after, int fromY)
{
    // The box starts inside out, so the first differing pixel sets all four edges; `right` still
    // at -1 means none differed.
    int left = after.width, top = after.height, right = -1, bottom = -1;
    // Row `fromY` itself is compared. Only the area both images cover is looked at, so a
    // difference in size does not count as a change.
    for (int y = fromY; y < after.height && y < before.height; y++) {
        for (int x = 0; x < after.width && x < before.width; x++) {
            if (before.At(x, y) == after.At(x, y))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Both edges belong to the box, hence the + 1: changes at x 10 to 12 in row 5 give {10, 5, 3,
    // 1}.
    return right < 0 ? ScreenRect{} : ScreenRect{left, top, right - left + 1, bottom - top + 1};
}

GDBusConnection* ConnectToBus(const std::string& address, std::string* fault)
{
    GError* error = nullptr;
    // The message bus flag makes GIO send the Hello call that a bus demands before any other. The
    // connection is not GIO's shared one, so CloseBus can close it without cutting off other
    // users.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus == nullptr) {
        *fault = std::string("cannot connect to the session bus: ") + error->message;
        g_error_free(error);
    }
    return bus;
}

void CloseBus(GDBusConnection* bus)
{
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

std::string WaitForBusName(const std::string& address, const std::string& name, Millis timeout)
{
    std::string fault;
    GDBusConnection* bus = ConnectToBus(address, &fault);
    if (bus == nullptr)
        return fault;
    bool owned = false;
    const long long end = NowMs() + timeout;
    // The name is asked for at least once, even with a timeout of 0. A call may itself take up to
    // 2000 ms, so the wait can run past its end by about that much.
    do {
        GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply != nullptr) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        if (!owned)
            SleepMs(100);
    } while (!owned && NowMs() < end);
    CloseBus(bus);
    return owned ? "" : "nobody took " + name + " on the session bus within " + std::to_string(timeout) + " ms";
}

std::string WaitForShortcutsPortal(const std::string& address, Millis timeout)
{
    std::string fault;
    GDBusConnection* bus = ConnectToBus(address, &fault);
    if (bus == nullptr)
        return fault;
    GError* error = nullptr;
    const long long end = NowMs() + timeout;
    do {
        // Reading a property proves that the portal serves this interface, which is more than its
        // bus name having an owner.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.DBus.Properties",
            "Get", g_variant_new("(ss)", "org.freedesktop.portal.GlobalShortcuts", "version"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
        if (reply != nullptr) {
            g_variant_unref(reply);
            // Drops the failure of an earlier round, which would otherwise be returned despite the
            // answer.
            fault.clear();
            break;
        }
        // Each round replaces the text, so a timeout reports the latest failure. The GError must
        // be null again before the next call, hence the clearing.
        fault = std::string("the portal's GlobalShortcuts version: ") + error->message;
        g_clear_error(&error);
        SleepMs(100);
    } while (NowMs() < end);
    CloseBus(bus);
    return fault;
}
