#!/usr/bin/env bash
# Private Wine session of one build tree: prefix, Xvfb display, persistent wineserver and one
# virtual desktop with a taskbar, shared by every Windows test of that tree.
#
#   scripts/wine-session.sh start   start it, or reuse a live one; returns once the desktop
#                                   and its taskbar are drawn
#   scripts/wine-session.sh stop    end what start started, and nothing else
#   scripts/wine-session.sh env     print the exports of the live session, for eval
#   scripts/wine-session.sh status  print one line: live on which display, or not; exit 0 when live
#
# The session lives in $QUADRUNE_WINE_DIR (default: build/windows/wine of this checkout):
# prefix/ is the Wine prefix, session.env records what was started, logs/ the output of the
# background processes. Xvfb picks a free display itself. Everything a start runs is one process
# group, and stop ends that group.
# $QUADRUNE_WINE_DPI (say 192 for 200%) sets the prefix's LogPixels, which Wine's taskbar and
# programs take for the screen's DPI; unset, the prefix stays at its 96.
set -euo pipefail

readonly DESKTOP_NAME=shell
readonly DESKTOP_SIZE=1024x768
readonly XVFB_SCREEN=${DESKTOP_SIZE}x24
readonly TASKBAR_PROBE=6    # a row this far above the bottom crosses the taskbar

# Bounded waits, in tenths of a second.
readonly XVFB_WAIT=100
readonly SOCKET_WAIT=100
readonly DESKTOP_WAIT=300
readonly STOP_WAIT=100
# Whole commands, in seconds.
readonly PREFIX_TIMEOUT=300
readonly COMMAND_TIMEOUT=60
readonly LOCK_TIMEOUT=300
readonly START_TRIES=3

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# Absolute: start moves into it, and the prefix's path must still hold there.
dir=$(realpath -m -- "${QUADRUNE_WINE_DIR:-$repo/build/windows/wine}")
prefix=$dir/prefix
state=$dir/session.env
logs=$dir/logs
ready_mark=$prefix/.quadrune-prefix-ready
display_file=$dir/display

# Live and not a zombie: a killed child of an init that reaps slowly lingers as one.
pid_alive() {
    local pid=$1 status
    [[ $pid =~ ^[0-9]+$ ]] || return 1
    status=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$pid/status" 2>/dev/null) || return 1
    [ -n "$status" ] && [ "$status" != Z ]
}

# The pid is alive and runs the named program, so a recycled pid is never taken for ours.
pid_runs() {
    local pid=$1 name=$2 command
    pid_alive "$pid" || return 1
    command=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || return 1
    [[ ${command,,} == *"${name,,}"* ]]
}

display_answers() {
    timeout 5 xdpyinfo -display "$1" >/dev/null 2>&1
}

# Polls the command every tenth of a second while the process that should bring it about lives.
wait_for() {
    local tenths=$1 pid=$2 i
    shift 2
    for ((i = 0; i < tenths; i++)); do
        pid_alive "$pid" || return 1
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

wait_gone() {
    local tenths=$1 pid=$2 i
    for ((i = 0; i < tenths; i++)); do
        pid_alive "$pid" || return 0
        sleep 0.1
    done
    return 1
}

wine_exports() {
    printf 'export QUADRUNE_WINE_DIR=%q\n' "$dir"
    printf 'export WINEPREFIX=%q\n' "$prefix"
    printf 'export WINEARCH=win64\n'
    printf 'export WINEDEBUG=-all\n'
    printf "export WINEDLLOVERRIDES='%s'\n" "$WINE_DLL_OVERRIDES"
}

# session.env grows as each process starts, so that stop finds whatever a failed start left.
record() {
    printf '%s\n' "$@" >>"$state"
}

load_state() {
    QUADRUNE_XVFB_PID='' QUADRUNE_WINESERVER_PID='' QUADRUNE_EXPLORER_PID=''
    QUADRUNE_SESSION_GROUP='' QUADRUNE_SESSION_READY='' DISPLAY=${DISPLAY:-}
    # shellcheck disable=SC1090  # session.env is written as the session starts
    [ -f "$state" ] && source "$state"
    return 0
}

is_live() {
    [ -f "$state" ] || return 1
    load_state
    [ "$QUADRUNE_SESSION_READY" = 1 ] &&
        pid_runs "$QUADRUNE_XVFB_PID" Xvfb &&
        pid_runs "$QUADRUNE_WINESERVER_PID" wineserver &&
        pid_runs "$QUADRUNE_EXPLORER_PID" explorer.exe &&
        display_answers "$DISPLAY"
}

show_log() {
    local file=$1
    [ -s "$file" ] || return 0
    say "last lines of $file:"
    tail -n 20 "$file" >&2
}

# ---- display ----

# Xvfb writes the display it took on this file once it accepts connections.
display_written() {
    local number
    read -r number 2>/dev/null <"$display_file" && [[ $number =~ ^[0-9]+$ ]]
}

# Xvfb picks a free display itself and takes it atomically: two sessions starting at the same
# moment never share one.
start_xvfb() {
    local pid number
    rm -f -- "$display_file"
    Xvfb -displayfd 3 -screen 0 "$XVFB_SCREEN" -nolisten tcp -noreset \
        </dev/null >>"$logs/xvfb.log" 2>&1 3>"$display_file" &
    pid=$!
    record "QUADRUNE_XVFB_PID=$pid"
    # A Wine program started before the server answers silently gets no window.
    if ! wait_for "$XVFB_WAIT" "$pid" display_written; then
        say "Xvfb did not take a display"
        show_log "$logs/xvfb.log"
        return 1
    fi
    read -r number <"$display_file"
    export DISPLAY=":$number"
    record "export DISPLAY=:$number"
}

# ---- Wine ----

# Created once and serially: parallel first starts in a fresh prefix fail now and then.
create_prefix() {
    [ -e "$ready_mark" ] && return 0
    # A prefix without the mark is what an interrupted creation left: start over.
    rm -rf -- "$prefix"
    say "creating Wine prefix in $prefix"
    if ! in_group "$PREFIX_TIMEOUT" wineboot -i </dev/null >>"$logs/wineboot.log" 2>&1; then
        say "wineboot -i failed or took over $PREFIX_TIMEOUT s"
        show_log "$logs/wineboot.log"
        return 1
    fi
    # Its transient server writes the registry out when it exits.
    if ! in_group "$COMMAND_TIMEOUT" wineserver -w; then
        say "the prefix's first wineserver did not exit"
        return 1
    fi
    wine --version >"$ready_mark"
}

# It works in its socket's folder once it listens.
server_listens() {
    [ -S "/proc/$1/cwd/socket" ]
}

start_wineserver() {
    local pid
    # Detached from every stream: ctest waits for whoever holds its pipes.
    wineserver -p -f </dev/null >>"$logs/wineserver.log" 2>&1 &
    pid=$!
    record "QUADRUNE_WINESERVER_PID=$pid"
    wait_for "$SOCKET_WAIT" "$pid" server_listens "$pid" && return 0
    say "wineserver did not come up"
    show_log "$logs/wineserver.log"
    return 1
}

# One desktop for every process, with a taskbar, and crashes that exit instead of asking.
apply_registry() {
    local reg=$dir/session.reg
    cat >"$reg" <<EOF
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"="$DESKTOP_NAME"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
"$DESKTOP_NAME"="$DESKTOP_SIZE"

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000
EOF
    if [ -n "${QUADRUNE_WINE_DPI:-}" ]; then
        local dpi
        dpi=$(printf '%08x' "$QUADRUNE_WINE_DPI") || { say "QUADRUNE_WINE_DPI is not a number"; return 1; }
        cat >>"$reg" <<EOF

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:$dpi

[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts]
"LogPixels"=dword:$dpi
EOF
    fi
    if ! in_group "$COMMAND_TIMEOUT" wine regedit /S "$reg" </dev/null >>"$logs/regedit.log" 2>&1; then
        say "importing $reg failed"
        show_log "$logs/regedit.log"
        return 1
    fi
}

desktop_shown() {
    local windows
    windows=$(timeout 5 xwininfo -root -children 2>/dev/null) || return 1
    [[ $windows == *"\"$DESKTOP_NAME - Wine desktop\""* ]]
}

# The colours of one row of the screen, one per line.
row_colours() {
    timeout 5 import -display "$DISPLAY" -window root -crop "${DESKTOP_SIZE%x*}x1+0+$1" png:- 2>/dev/null |
        convert - -unique-colors txt:- 2>/dev/null | awk 'NR > 1 { print $3 }'
}

# The window appears before Wine paints it: the desktop's colour fills its top row, and the
# taskbar along the bottom shows none of it once it is drawn.
taskbar_drawn() {
    local desktop bottom
    desktop_shown || return 1
    desktop=$(row_colours 0) || return 1
    [ "$(wc -l <<<"$desktop")" -eq 1 ] && [ "$desktop" != '#000000' ] || return 1
    bottom=$(row_colours $((${DESKTOP_SIZE#*x} - TASKBAR_PROBE))) || return 1
    [ -n "$bottom" ] && ! grep -qxF -- "$desktop" <<<"$bottom" && [ "$bottom" != '#000000' ]
}

start_desktop() {
    local pid
    wine explorer.exe "/desktop=$DESKTOP_NAME,$DESKTOP_SIZE" </dev/null >>"$logs/explorer.log" 2>&1 &
    pid=$!
    record "QUADRUNE_EXPLORER_PID=$pid"
    wait_for "$DESKTOP_WAIT" "$pid" taskbar_drawn && return 0
    say "the virtual desktop and its taskbar were not drawn"
    show_log "$logs/explorer.log"
    return 1
}

# ---- the session's process group ----

# Commands run inside the start's group. A plain timeout moves into a group of its own, and
# would take the Wine processes it starts out of ours.
in_group() {
    local seconds=$1
    shift
    timeout --foreground "$seconds" "$@"
}

# The live processes of a group; a zombie is dead already.
group_members() {
    local pid
    for pid in $(pgrep -g "$1" 2>/dev/null); do
        pid_alive "$pid" && echo "$pid"
    done
    return 0
}

# A group whose processes were all gone could have a new process under its number: it is ours
# only while one of its processes runs for this session.
group_ours() {
    local group=$1 pid
    [[ $group =~ ^[0-9]+$ ]] || return 1
    for pid in $(group_members "$group"); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "QUADRUNE_WINE_DIR=$dir" && return 0
    done
    return 1
}

end_group() {
    local group=$1 i
    group_ours "$group" || return 0
    kill -TERM -- "-$group" 2>/dev/null || true
    for ((i = 0; i < STOP_WAIT; i++)); do
        [ -z "$(group_members "$group")" ] && return 0
        sleep 0.1
    done
    kill -KILL -- "-$group" 2>/dev/null || true
}

# ---- commands ----

stop_session() {
    load_state
    # Every process of this prefix, and then its server: tests' leftovers, and Wine's services,
    # which leave for sessions of their own.
    # A server still on its way out keeps its socket, and a new one would take it for live.
    if [ -d "$prefix" ]; then
        WINEPREFIX=$prefix timeout "$COMMAND_TIMEOUT" wineserver -k >/dev/null 2>&1 || true
        WINEPREFIX=$prefix timeout "$COMMAND_TIMEOUT" wineserver -w >/dev/null 2>&1 || true
    fi
    end_group "$QUADRUNE_SESSION_GROUP"
    wait_gone "$STOP_WAIT" "$QUADRUNE_WINESERVER_PID" || true
    rm -f -- "$state" "$display_file"
}

# Runs as the leader of a new process group (see start): everything started here stays in
# it, and stop ends that group.
start_session() {
    # The lock on fd 9 belongs to the start that waits for this one, not to the session.
    exec 9>&-
    # Background processes keep their working folder open: keep it the session's own.
    cd "$dir"
    record "QUADRUNE_SESSION_GROUP=$(ps -o pgid= -p $$ | tr -d ' ')"
    start_xvfb &&
        create_prefix &&
        start_wineserver &&
        apply_registry &&
        start_desktop &&
        record QUADRUNE_SESSION_READY=1
}

# Each try from nothing, in a new process group: setsid makes it its leader.
try_start() {
    stop_session
    mkdir -p "$logs"
    wine_exports >"$state"
    setsid --wait "${BASH_SOURCE[0]}" start-group
}

with_lock() {
    mkdir -p "$dir"
    exec 9>"$dir/session.lock"
    if ! flock -w "$LOCK_TIMEOUT" 9; then
        say "another start or stop of $dir holds its lock for over $LOCK_TIMEOUT s"
        exit 1
    fi
}

case ${1:-} in
start)
    is_live && exit 0
    with_lock
    is_live && exit 0
    # On a busy machine Wine's explorer now and then exits at once without a word; a second
    # start from nothing draws.
    for ((try = 1; try <= START_TRIES; try++)); do
        try_start && exit 0
        say "start $try of $START_TRIES failed; ending what it started"
        stop_session
    done
    exit 1
    ;;
start-group)
    eval "$(wine_exports)"
    start_session
    ;;
stop)
    with_lock
    stop_session
    ;;
env)
    is_live || die "no live session in $dir (run: $0 start)"
    grep '^export ' "$state"
    ;;
status)
    if is_live; then
        echo "wine-session: live on display $DISPLAY, in $dir"
    else
        echo "wine-session: not running, in $dir"
        exit 1
    fi
    ;;
-h | --help) usage ;;
*)
    echo "usage: $0 start|stop|env|status" >&2
    exit 2
    ;;
esac
