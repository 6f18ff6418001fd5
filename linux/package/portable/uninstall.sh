#!/usr/bin/env bash
# Removes what install.sh put under the prefix (by default ~/.local): each file of this
# unpacked folder's bin/ and share/ by its name, then the folders that leaves empty. Your
# scores and settings are not among them: they stay in your home's data and config folders.
#
#   ./uninstall.sh [PREFIX]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${1:-${HOME:?HOME is not set}/.local}
[[ $prefix == /* ]] || prefix=$PWD/$prefix

cd "$here"
while IFS= read -r -d '' file; do
    rm -f -- "$prefix/$file"
done < <(find bin share -type f -print0)
# Deepest first, and only emptied ones: a folder that holds anything else stays.
while IFS= read -r -d '' folder; do
    rmdir --ignore-fail-on-non-empty -- "$prefix/$folder" 2>/dev/null || true
done < <(find bin share -type d -print0 | LC_ALL=C sort -rz)
echo "Quadrune is removed from $prefix"
