#!/usr/bin/env bash
# Sets this checkout's backup_now beside that of earlier commits on one
# seeded shop: each build backs up a copy of the shop of its own where it
# stands (build/backup_bench --backup-of, which deletes the archive again),
# one call at a time, the builds taking turns and each round starting with
# another build, so that a spell of load elsewhere falls on every build
# alike. Prints each call's time and processor time (user and system, all
# its threads: on a busy machine the part of the time that load does not
# stretch), then per build the min/median/max of both and this build's
# medians and best times over each earlier build's.
#
#   bench/backup_compare.sh [--orders N | --shop-from <data folder>]
#                           [--runs R] [--work <folder>] [commit ...]
#
# Defaults: 200,000 orders, 3 runs, commit 2b9ec5f (the last whose backup
# did not prove itself). The work folder (default ../backup-bench beside the
# checkout) keeps the seeded shop, a detached worktree and build of each
# commit (this checkout's benchmark source copied into it) and the copies;
# a later run reuses them. The copies are the seeded file as it is: a
# backup reads it and runs no schema step, so every build backs up the same
# bytes. `QS_BENCH_CPUS=4-7` runs the backups on those processors only.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
commits=()
from=""
orders=200000
runs=3
work="$here/../backup-bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --orders) orders=$2; shift ;;
    --shop-from) from=$2; shift ;;
    --runs) runs=$2; shift ;;
    --work) work=$2; shift ;;
    *) commits+=("$1") ;;
  esac
  shift
done
[ ${#commits[@]} -gt 0 ] || commits=(2b9ec5f)
mkdir -p "$work"
work=$(cd "$work" && pwd)

# Three build jobs: the machine is shared.
build() {
  cmake -S . -B build -G Ninja "$@" >/dev/null
  nice cmake --build build --parallel 3 --target backup_bench seed_shop_database
}
build
if [ -n "$from" ]; then
  shop="$from"
else
  shop="$work/shop-$orders"
  [ -f "$shop/database/laundry.db" ] || build/seed_shop_database "$shop" --orders "$orders"
fi

labels=()
binaries=()
copy_for() {
  local label=$1
  rm -rf "$work/copies/$label"
  mkdir -p "$work/copies/$label/database"
  sqlite3 "$shop/database/laundry.db" "VACUUM INTO '$work/copies/$label/database/laundry.db'"
}
for commit in "${commits[@]}"; do
  tree="$work/$commit"
  [ -d "$tree" ] || git worktree add --detach "$tree" "$commit"
  cp bench/backup_bench.cpp "$tree/bench/"
  (cd "$tree" && build -DQS_BUILD_APP=OFF)
  copy_for "$commit"
  labels+=("$commit")
  binaries+=("$tree/build/backup_bench")
done
copy_for this
# A copy of its own (with the installation file it reads beside it), so that
# a build of this checkout meanwhile changes nothing.
mkdir -p "$work/this-build"
cp build/backup_bench build/sudvance-install.json "$work/this-build/"
labels+=("this")
binaries+=("$work/this-build/backup_bench")

python3 - "$runs" "$work/copies" "${labels[@]}" -- "${binaries[@]}" <<'EOF'
import os, re, resource, statistics, subprocess, sys
runs, copies = int(sys.argv[1]), sys.argv[2]
rest = sys.argv[3:]
cut = rest.index("--")
labels, binaries = rest[:cut], rest[cut + 1:]
pin = os.environ.get("QS_BENCH_CPUS")
pin = ["taskset", "-c", pin] if pin else []
times = {label: [] for label in labels}
cpu = {label: [] for label in labels}

def children_cpu():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime

for run in range(runs):
    turn = run % len(labels)
    for label, binary in (list(zip(labels, binaries))[turn:] + list(zip(labels, binaries))[:turn]):
        db = f"{copies}/{label}/database/laundry.db"
        before = children_cpu()
        out = subprocess.run(pin + [binary, "--backup-of", db], capture_output=True, text=True)
        cpu[label].append(children_cpu() - before)
        found = re.search(r"backup_now ([0-9.]+) ms", out.stdout)
        if out.returncode != 0 or not found:
            sys.exit(f"{label}: {out.stdout}{out.stderr}")
        ms = float(found.group(1))
        times[label].append(ms)
        load = os.getloadavg()[0]
        print(f"run {run + 1} {label:10} {ms / 1000:8.2f} s  processor {cpu[label][-1]:7.2f} s"
              f"  (load {load:.1f})", flush=True)
for label in labels:
    t, c = sorted(times[label]), sorted(cpu[label])
    print(f"{label:10} min {t[0] / 1000:7.2f} s  median {statistics.median(t) / 1000:7.2f} s  "
          f"max {t[-1] / 1000:7.2f} s;  processor {c[0]:7.2f} / {statistics.median(c):7.2f} / "
          f"{c[-1]:7.2f} s")
for label in labels[:-1]:
    for what, of in (("time", times), ("processor", cpu)):
        mine, t = sorted(of["this"]), sorted(of[label])
        print(f"this / {label} {what}: median {statistics.median(mine) / statistics.median(t):.2f}, "
              f"best {mine[0] / t[0]:.2f}")
EOF
