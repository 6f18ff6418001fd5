#!/usr/bin/env bash
# Makes the winget and Scoop manifests of a release into OUTPUT_DIR, as scripts/release.sh
# ships them, and checks them: yamllint, check_manifests.py against the release's files, and
# its table of planted faults, each of which must be caught.
# Usage: check_manifests.sh <version> <setup.exe> <zip> <output dir>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib.sh
source "$here/../../../scripts/lib.sh"
[ $# -eq 4 ] || die "usage: check_manifests.sh <version> <setup.exe> <zip> <output dir>"
version=$1
setup=$2
zip=$3
out=$4
nsis_script=$repo/windows/installer/quadrune.nsi

status=0
rm -rf -- "$out"
python3 "$repo/windows/installer/make_manifests.py" "$version" "$setup" "$zip" "$PROJECT_URL" "$RELEASES_URL" "$out" ||
    { echo "WRONG: make_manifests.py failed"; exit 1; }
if yamllint --strict -c "$here/yamllint.yaml" "$out/winget"; then echo "ok: yamllint"; else echo "WRONG: yamllint"; status=1; fi
python3 "$here/check_manifests.py" "$out" "$version" "$setup" "$zip" "$nsis_script" || status=1
python3 "$here/check_manifests.py" --faults "$out" "$version" "$setup" "$zip" "$nsis_script" || status=1
exit $status
