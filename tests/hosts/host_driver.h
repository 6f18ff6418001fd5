// One real panel that hosts status notifier items, run headless for the hosts tests: it
// starts on a display, a session bus and a home of its own, shows its screen and takes
// clicks, wheel notches and menu choices at a point of that screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/desktop/child_process.h"
#include "tests/hosts/debian13_root.h"

// The host's screen as it was read, 0xRRGGBB per pixel, row by row.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

enum class HostButton { Left, Middle, Right };
enum class WheelTurn { Up, Down, Left, Right };

class HostDriver {
public:
    virtual ~HostDriver() = default;

    // Its name in the tests' table ("lxqt-panel") and the version it runs, as its package
    // or binary says.
    virtual std::string Name() const = 0;
    virtual std::string Version() = 0;
    // Where its programs come from, and so which game it plays (GameOn).
    virtual HostSystem System() const { return HostSystem::Machine; }

    // Starts the host headless with everything it needs (display, private session bus,
    // HOME and XDG folders of its own) and waits until it shows status notifier items.
    // "" when ready; else why it could not start.
    virtual std::string Start(Millis timeout) = 0;
    // Ends the host and all it started, and removes its folders. Safe to call twice.
    virtual void Stop() = 0;

    // The session bus the host and the game share, for the test's own calls on the item.
    virtual std::string BusAddress() const = 0;
    // The environment the game gets on this host's desktop (display, bus, folders).
    virtual Environment GameEnvironment() const = 0;
    // The part of the screen where the host draws items: the icon is looked for there.
    virtual ScreenRect TrayArea() const = 0;

    // The whole screen as the host has drawn it; "" on success, else why not.
    virtual std::string ReadScreen(ScreenImage* image) = 0;

    // Input as a person gives it, at a point of the screen (the icon's centre).
    virtual void Click(HostButton button, int x, int y) = 0;
    // One notch of the wheel.
    virtual void Wheel(WheelTurn turn, int x, int y) = 0;
    // Takes the pointer off the tray, so that no hover effect is drawn on the icon.
    virtual void PointerAway() {}
    // Moves the pointer a pixel aside and back at (x, y): motion a game that hears the
    // pointer everywhere sees, the pointer staying on the icon. Nothing where no program
    // hears the pointer outside its own windows.
    virtual void NudgePointer(int, int) {}
    // Whether the game on this host hears the pointer outside its icon (X11 does; a
    // Wayland session does not), and so follows it with the piece.
    virtual bool GameHearsPointer() const { return false; }
    // Opens the host's own menu for the item at (x, y) and chooses its entry at
    // `position` (0 for the top one, counted over what the menu shows); "" once chosen,
    // else why not.
    virtual std::string ChooseMenuEntry(int x, int y, int position) = 0;
    // Answers the game's close question with Yes; "" once answered, else why not.
    virtual std::string AnswerCloseQuestion(Millis timeout) = 0;
    // A placeholder the host draws for every new item before it asks the item for its
    // picture, as measured: why, or "" for a host that draws nothing before the picture.
    virtual std::string PlaceholderBeforeItem() const { return ""; }
    // Whether the host shows whose a window is (an icon in its title bar, an application's
    // name in a top bar), so that the game's boxes can be seen to be the game's.
    virtual bool ShowsWindowOwners() const { return false; }
    // With the close question open: "" once the host shows it as the game's, by the game's
    // menu entry (its name, its icon), else what it shows instead.
    virtual std::string CloseQuestionShownAsGame(Millis) { return Name() + " shows no window owners"; }

    // For a row that offers GLOBAL_SHORTCUTS: starts the desktop's GlobalShortcuts portal in
    // the session, as the desktop's session starts it; "" once the portal answers, else why not.
    virtual std::string StartShortcutsPortal(Millis) { return Name() + " has no shortcuts portal"; }
    // Whether the desktop asks the player before it binds a program's shortcuts.
    virtual bool AsksBeforeBinding() const { return false; }
    // The desktop's question whether to bind the game's shortcuts: "" once it is shown within
    // the wait, else why not.
    virtual std::string WaitForShortcutsQuestion(Millis) { return Name() + " asks no question"; }
    // Answers that question with Add; "" once it has gone, else why not.
    virtual std::string AddShortcuts(Millis) { return Name() + " asks no question"; }
    // The game's shortcuts as the desktop keeps them in its own store, as text naming each
    // shortcut's id with its trigger; "" or why not in `fault`.
    virtual std::string HeldShortcuts(Millis, std::string* fault)
    {
        *fault = Name() + " keeps no shortcuts";
        return "";
    }
    // Holds these keys (X keysyms) down in turn and lets go in reverse: a combination typed.
    virtual void TypeCombination(const std::vector<unsigned long>&) {}
};

// What a row of the host table offers the game: how the icon is shown (an item the host
// draws, or a window the tray embeds), whether the host has a menu of its own for it, and
// what of the desktop's own the game takes part in.
enum HostOffer : unsigned {
    STATUS_NOTIFIER_ITEM = 1,
    XEMBED_ICON = 2,
    ITEM_MENU = 4,
    // The desktop's global shortcuts through the GlobalShortcuts portal.
    GLOBAL_SHORTCUTS = 8,
    // A screen lock the tests can start (org.freedesktop.ScreenSaver.Lock on the session bus).
    SCREEN_LOCK = 16,
};

// The hosts the tests play in, in the order they run: those that offer all of `offers`.
std::vector<std::string> HostNames(unsigned offers = 0);
// Whether the row of host `name` offers all of `offers`.
bool HostOffers(const std::string& name, unsigned offers);
// The name as an identifier, '_' for every other character ("lxqt_panel"): the tests'
// parameter names, and so the names of the ctest entries.
std::string HostIdentifier(const std::string& name);
// A driver for one of HostNames(); null for a name it does not know.
std::unique_ptr<HostDriver> MakeHostDriver(const std::string& name);
