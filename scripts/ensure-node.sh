#!/usr/bin/env bash
# Makes sure of a node the front end can build with. When the node on PATH is
# older than ui/package-lock.json's packages need, installs the npm
# registry's `node` package (the newest version that meets the need, on a
# long-term support line) into .node/ of the project, which
# scripts/node-path.sh puts first on PATH for the build, the tests and the
# program's start; the system's node is left as it is.
#
# QS_NODE_DIR names another folder than .node/; QS_NODE_INSTALL names a
# command run as `COMMAND <folder>` instead of the install from the registry.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${QS_NODE_DIR:-$root/.node}
need="$root/scripts/node-need.cjs"

install_from_registry() {
  local version
  version=$(npm view node versions --json | node "$need" pick) || {
    echo "setup: no version of the npm registry's node package meets the front end's packages" >&2
    return 1
  }
  echo "setup: installing node $version into $1"
  rm -rf "$1"
  mkdir -p "$1"
  npm install --prefix "$1" --no-save --no-audit --no-fund --loglevel=error "node@$version"
}

# shellcheck source=node-path.sh
source "$root/scripts/node-path.sh"
current=$(node --version)
missed=$(node "$need" check "$current") && exit 0
echo "setup: node $current is older than the front end's packages need ($missed);" \
  "installing a newer one for the build, the tests and the program's start"
${QS_NODE_INSTALL:-install_from_registry} "$folder"
source "$root/scripts/node-path.sh"
installed=$(node --version)
if ! missed=$(node "$need" check "$installed"); then
  echo "setup: node $installed in $folder still does not meet the front end's packages ($missed)" >&2
  exit 1
fi
echo "setup: using node $installed from $folder; scripts/build.sh, test.sh, run.sh and" \
  "test-browser.sh put it first on PATH"
