// Where the Linux program keeps the player's files: the score file, the login entry and the
// record of the last notice. No X, GTK or GLib types, so tests run it as is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Every small file the game reads, read as the score file is: a link at the name is not
// followed, anything but a regular file is refused without waiting for it (a FIFO, a
// device), and a file longer than `limit` bytes is refused whole. false when refused or
// unreadable; then `text` is empty.
bool ReadUserFile(const std::string& path, size_t limit, std::string* text);

// The folder of the score file: $XDG_DATA_HOME/quadrune when that is an absolute path,
// else <home>/.local/share/quadrune. Null or empty arguments count as unset.
std::string ScoreFolder(const char* xdgDataHome, const char* home);

// ---- starting at login ----
// The folder of the player's own XDG autostart entries: $XDG_CONFIG_HOME/autostart when
// that is an absolute path, else <home>/.config/autostart. Null or empty arguments count
// as unset. The game's entry there is named AUTOSTART_ENTRY.
constexpr char AUTOSTART_ENTRY[] = "io.github.quadrune.Quadrune.desktop";
std::string AutostartFolder(const char* xdgConfigHome, const char* home);
// The name the program is found by on PATH; an entry's Exec of this name alone starts it so.
constexpr char PROGRAM_NAME[] = "quadrune";
// The entry's whole text: `exec` as its Exec value, with the menu entry's name and icon.
std::string AutostartEntryText(const std::string& exec);
// The Exec value that starts `program`, a UTF-8 absolute path: PROGRAM_NAME when `onPath`
// (PATH finds this very file), else the path, with %% for each % and in double quotes, \, ",
// ` and $ escaped, when it holds a character that desktop entries reserve. "" when a control
// character keeps it from being written there.
std::string AutostartExec(const std::string& program, bool onPath);
// The program that `text` starts, when it is an entry exactly as the game writes it:
// PROGRAM_NAME or an absolute path to a file of that name, unquoted. false for any other text: the player's own
// entry, or one edited by hand, which the game leaves as it is.
bool ReadOwnAutostartEntry(const std::string& text, std::string* program);

// ---- the last notice ----
// A notification server's ids hold only while that server runs, and another program's
// notice may get an id once ours has gone. The last notice's id is therefore kept with the
// server's unique bus name (never given twice on one bus), and the next start's notice
// replaces it only on that same server.
// The record's file: $XDG_RUNTIME_DIR/NOTICE_RECORD, gone at logout as the server's ids
// are; "" when XDG_RUNTIME_DIR is unset or relative (then nothing is kept).
constexpr char NOTICE_RECORD[] = "io.github.quadrune.Quadrune.notice";
// The longest record: a bus name (255 bytes at most on any bus), a space, an id of ten
// digits and the line feed.
constexpr size_t NOTICE_RECORD_LIMIT = 255 + 1 + 10 + 1;
std::string NoticeRecordPath(const char* xdgRuntimeDir);
// The record's text: the server's unique name and the notice's id on one line.
std::string NoticeRecordText(const std::string& server, uint32_t id);
// The id a notice sent to `server` replaces: the recorded one when the record names that
// server, else 0 (a new notice).
uint32_t RecordedNotice(const std::string& recordText, const std::string& server);
