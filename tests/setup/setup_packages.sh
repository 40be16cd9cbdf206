#!/usr/bin/env bash
# scripts/setup.sh installs, by name, the Debian package of every command
# that the tests and scripts run, rather than counting on another package
# to bring it along.
#
#   setup_packages.sh <source folder>
set -euo pipefail
root=$(cd "$1" && pwd)
# The packages scripts/setup.sh installs.
packages=$(sed -n '/^APT_PACKAGES=(/,/^)/p' "$root/scripts/setup.sh" | sed 's/#.*//')
failures=0
while read -r command package; do
  if ! grep -rqw --include="*.sh" --include="*.py" --include=CMakeLists.txt --exclude="$(basename "$0")" -- "$command" "$root/tests" "$root/scripts" "$root/CMakeLists.txt"; then
    echo "FAIL: no test or script runs $command; drop its row" >&2
    failures=$((failures + 1))
  elif ! grep -qw -- "$package" <<<"$packages"; then
    echo "FAIL: the tests run $command, but scripts/setup.sh does not install $package" >&2
    failures=$((failures + 1))
  fi
done <<'TABLE'
python3 python3
sqlite3 sqlite3
chromium chromium
Xvfb xvfb
dbus-run-session dbus
gdbus libglib2.0-bin
pdftoppm poppler-utils
rsvg-convert librsvg2-bin
cwebp webp
curl curl
zip zip
clang-format clang-format
TABLE
[ "$failures" -eq 0 ] || exit 1
echo "setup packages: all present"
