# Helpers the project's scripts share; sourced, never run: messages, failing, --help.
# shellcheck shell=bash

# The checkout this file belongs to, wherever the script was started from.
# shellcheck disable=SC2034  # read by the sourcing scripts
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What the messages start with: the sourcing script's name, without .sh.
script_name=$(basename "${BASH_SOURCE[-1]}" .sh)

# Wine's .NET and Gecko installers would ask on every new prefix; the menu builder would write
# launchers into the user's desktop menus.
# shellcheck disable=SC2034  # read by the sourcing scripts that run Wine
readonly WINE_DLL_OVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'

# Where the project lives and where each release's files are downloaded from, as the packages
# and manifests name them.
# shellcheck disable=SC2034  # read by the sourcing scripts
readonly PROJECT_URL=https://github.com/quadrune/quadrune
# shellcheck disable=SC2034  # read by the sourcing scripts
readonly RELEASES_URL=$PROJECT_URL/releases/download

say() { echo "$script_name: $*" >&2; }
die() {
    say "$*"
    exit 1
}
note() { printf '\n== %s\n' "$*"; }

# The script's header comment, the lines after the shebang up to the first line of code.
usage() {
    awk 'NR > 1 { if (!/^#/) exit; sub(/^# ?/, ""); print }' "${BASH_SOURCE[-1]}"
}
