# Sourced by the scripts that build, test and run: puts the node that
# scripts/setup.sh installed for the front end (when the system's own is
# older than the front end's packages need) first on PATH.
# QS_NODE_DIR names another folder than the project's .node/.
qs_node_bin="${QS_NODE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.node}/node_modules/.bin"
if [ -x "$qs_node_bin/node" ] && [[ ":$PATH:" != ":$qs_node_bin:"* ]]; then
  export PATH="$qs_node_bin:$PATH"
fi
unset qs_node_bin
