#!/usr/bin/env bash
# scripts/ensure-node.sh against stub nodes on PATH: a node older than the
# front end's packages need gets a newer one installed into the given folder,
# which scripts/node-path.sh then puts first on PATH; a node that meets the
# need gets nothing. The install from the registry is replaced by a stub
# (no network); the choice of version is checked against a list.
#
#   node_choice.sh <source folder>
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
real_node=$(command -v node)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# stub_node <folder> <version>: a node that reports <version> and runs
# scripts with the real one.
stub_node() {
  mkdir -p "$1"
  printf '#!/usr/bin/env bash\nif [ "${1:-}" = --version ]; then echo %s; exit 0; fi\nexec %q "$@"\n' \
    "$2" "$real_node" >"$1/node"
  chmod +x "$1/node"
}
stub_node "$work/old" v18.20.4
stub_node "$work/current" v22.12.0

# The installer stub records its call and leaves a node of the version
# where npm would put the package's.
installer() {
  stub_node "$work/node-$1" "$1"
  printf '#!/usr/bin/env bash\necho "$1" >>%q\nmkdir -p "$1/node_modules/.bin"\ncp %q "$1/node_modules/.bin/node"\n' \
    "$work/installed" "$work/node-$1/node" >"$work/install-$1"
  chmod +x "$work/install-$1"
}
installer v22.12.0
installer v19.0.0

lock="$work/package-lock.json"
cat >"$lock" <<'JSON'
{"packages": {"": {"name": "ui"},
  "node_modules/vite": {"engines": {"node": "^20.19.0 || >=22.12.0"}},
  "node_modules/chai": {"engines": {"node": ">=18"}},
  "node_modules/plain": {}}}
JSON

# ensure <stub folder> <node folder> <installer>: runs the script, output in $work/out.
ensure() {
  rm -f "$work/installed"
  PATH="$1:$PATH" QS_NODE_DIR="$2" QS_NODE_INSTALL="$work/install-$3" QS_NODE_LOCK="$lock" \
    bash "$root/scripts/ensure-node.sh" >"$work/out" 2>&1
}
# node_after <stub folder> <node folder>: the node a build script runs.
node_after() {
  PATH="$1:$PATH" QS_NODE_DIR="$2" bash -c "source '$root/scripts/node-path.sh'; node --version"
}

# An old node: a newer one is installed, said so, and put first.
ensure "$work/old" "$work/project" v22.12.0 || fail "an old node: $(cat "$work/out")"
[ "$(cat "$work/installed" 2>/dev/null)" = "$work/project" ] || fail "an old node: not installed into its folder"
grep -q "node v18.20.4 is older than the front end's packages need (20.19.0 or a later version they accept)" "$work/out" ||
  fail "an old node: the need is not said: $(cat "$work/out")"
grep -q "using node v22.12.0 from $work/project" "$work/out" || fail "an old node: the result is not said"
[ "$(node_after "$work/old" "$work/project")" = v22.12.0 ] || fail "an old node: the installed one is not first on PATH"

# Again: the installed node meets the need, nothing more is installed.
ensure "$work/old" "$work/project" v22.12.0 || fail "again: $(cat "$work/out")"
[ ! -e "$work/installed" ] || fail "again: installed a second time"
[ ! -s "$work/out" ] || fail "again: says $(cat "$work/out")"

# A node that meets the need: nothing installed, nothing said, PATH as it was.
ensure "$work/current" "$work/untouched" v22.12.0 || fail "a current node: $(cat "$work/out")"
[ ! -e "$work/installed" ] && [ ! -e "$work/untouched" ] || fail "a current node: installed one"
[ ! -s "$work/out" ] || fail "a current node: says $(cat "$work/out")"
[ "$(node_after "$work/current" "$work/untouched")" = v22.12.0 ] || fail "a current node: PATH changed"

# An install that still falls short fails with the reason.
if ensure "$work/old" "$work/short" v19.0.0; then fail "a short install: reported as success"; fi
grep -q "node v19.0.0 in $work/short still does not meet" "$work/out" || fail "a short install: $(cat "$work/out")"

# The decision and the choice of version, as a table.
need() { QS_NODE_LOCK="$lock" "$real_node" "$root/scripts/node-need.cjs" "$@"; }
while read -r version meets; do
  if need check "$version" >/dev/null; then got=yes; else got=no; fi
  [ "$got" = "$meets" ] || fail "check $version: $got, expected $meets"
done <<'TABLE'
v18.20.4 no
v20.18.0 no
v20.19.0 yes
v21.7.0 no
v22.11.0 no
v22.12.0 yes
v24.11.1 yes
TABLE
picked=$(echo '["18.20.4","20.19.5","21.7.0","22.12.0","24.11.1","25.2.0","26.0.0-rc.1"]' | need pick)
[ "$picked" = 24.11.1 ] || fail "pick: $picked, expected the newest long-term line's 24.11.1"
picked=$(echo '["18.20.4","21.7.0"]' | need pick || true)
[ -z "$picked" ] || fail "pick: $picked from a list with nothing that meets the need"
# The project's own lock file holds Debian 12's node 18 too old.
if "$real_node" "$root/scripts/node-need.cjs" check v18.20.4 >/dev/null; then
  fail "ui/package-lock.json: node 18.20.4 is taken as enough"
fi

# The front end's test command checks its node first: under a node that
# falls short it says which node the tests need and what brings one, and
# runs nothing.
echo '{"packages": {"node_modules/vite": {"engines": {"node": ">=99.0.0"}}}}' >"$work/far-lock.json"
test_command=$("$real_node" -p "require('$root/ui/package.json').scripts.test")
if (cd "$root/ui" && QS_NODE_LOCK="$work/far-lock.json" PATH="$(dirname "$real_node"):$PATH" \
  bash -c "$test_command") >"$work/out" 2>&1; then
  fail "npm test under a node that falls short: reported as success"
fi
grep -q "The front end's tests need node 99.0.0 or a later version they accept, and this is node $("$real_node" --version)" \
  "$work/out" && grep -q 'scripts/test.sh brings one' "$work/out" && grep -q 'source scripts/node-path.sh' "$work/out" ||
  fail "npm test under a node that falls short: $(cat "$work/out")"

# Every script that builds or tests puts that node first; the program's
# start builds through build.sh.
for script in setup.sh build.sh test.sh test-browser.sh; do
  grep -q '^ *source scripts/node-path.sh' "$root/scripts/$script" || fail "scripts/$script does not use node-path.sh"
done
grep -q '^bash scripts/setup.sh' "$root/scripts/run.sh" && grep -q 'bash scripts/build.sh' "$root/scripts/run.sh" ||
  fail "scripts/run.sh does not set up and build through the scripts"

[ "$failures" -eq 0 ] || exit 1
echo "node choice: all cases pass"
