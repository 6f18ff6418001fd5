#!/usr/bin/env bash
# Installs Quadrune from this unpacked folder for you alone, into ~/.local, or under the
# prefix given: the program in bin/, its menu entry, icons, AppStream file, manual page and
# documents in share/. The menu entry names the installed program by its full path, so it
# starts whether or not that bin/ is on your PATH. uninstall.sh, with the same prefix, takes
# it all away again.
#
#   ./install.sh [PREFIX]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${1:-${HOME:?HOME is not set}/.local}
[[ $prefix == /* ]] || prefix=$PWD/$prefix
readonly ENTRY=share/applications/io.github.quadrune.Quadrune.desktop

# The program's path as a desktop entry's Exec holds it: in double quotes, with \, ", ` and $
# escaped, when it has a character those entries reserve; % doubled; and every backslash
# written twice again for the entry's own escapes.
exec_value() {
    local path=${1//%/%%} quoted c i
    local -r reserved=$' \t\n"\'\\><~|&;$*?#()`'
    if [[ $path == *["$reserved"]* ]]; then
        quoted='"'
        for ((i = 0; i < ${#path}; i++)); do
            c=${path:i:1}
            [[ $c == [\"\`\$\\] ]] && quoted+="\\"
            quoted+=$c
        done
        path=$quoted'"'
    fi
    printf '%s' "${path//\\/\\\\}"
}

if [[ $prefix == *[[:cntrl:]]* ]]; then
    echo "install.sh: the prefix holds a control character, which a menu entry cannot name" >&2
    exit 1
fi
cd "$here"
while IFS= read -r -d '' file; do
    mode=0644
    [[ $file == bin/* ]] && mode=0755
    install -D -m "$mode" -- "$file" "$prefix/$file"
done < <(find bin share -type f -print0 | LC_ALL=C sort -z)

program=$(exec_value "$prefix/bin/quadrune")
entry=$(while IFS= read -r line; do
    if [[ $line == Exec=* ]]; then echo "Exec=$program"; else echo "$line"; fi
done <"$ENTRY")
printf '%s\n' "$entry" >"$prefix/$ENTRY"
echo "Quadrune is installed in $prefix; start it from your menu or as $prefix/bin/quadrune"
