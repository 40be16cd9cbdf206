#!/usr/bin/env bash
# Sets every whole list's and report's times of this checkout's build beside
# those of earlier commits of the project, on one seeded shop: each build's
# build/whole_lists_bench runs at once on a copy of the shop of its own, and
# the builds take turns call by call, `--runs` rounds; then one table gives
# per list, filter and door each build's min/median/max and this build's
# median over the faster of the earlier medians (marked "!" above 1.1), then
# its best time over the faster earlier best. Given this checkout's own
# commit, it times the same program twice: how far two runs of one program
# part is how far the comparison can see.
#
#   bench/whole_lists_compare.sh [--orders N] [--runs R] [--work <folder>]
#                                [--only TEXT] [commit ...]
#
# Defaults: 1,000,000 orders, 3 runs, commits 67b55ec (before whole lists
# were streamed) and 2b9ec5f. The work folder (default: ../whole-lists-bench
# beside the checkout) keeps the seeded shop (about 8 minutes to seed a
# million orders on 8 idle cores), a detached worktree and build of each
# commit (the benchmark's source is copied into it) and the copies; a later
# run reuses them. A commit of an older schema step gets its copy without
# the indexes added after its step and with its step number, as a shop it
# last ran would be. At a million orders one round of three builds takes
# about three minutes. Building 67b55ec needs libcsv-dev, which later commits no
# longer use.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
orders=1000000
runs=3
work="$here/../whole-lists-bench"
only=()
commits=()
while [ $# -gt 0 ]; do
  case "$1" in
    --orders) orders=$2; shift ;;
    --runs) runs=$2; shift ;;
    --work) work=$2; shift ;;
    --only) only=(--only "$2"); shift ;;
    *) commits+=("$1") ;;
  esac
  shift
done
[ ${#commits[@]} -gt 0 ] || commits=(67b55ec 2b9ec5f)
mkdir -p "$work"
work=$(cd "$work" && pwd)

QS_TARGETS="whole_lists_bench seed_shop_database" bash scripts/build.sh build
shop="$work/shop-$orders"
if [ ! -f "$shop/database/laundry.db" ]; then
  rm -rf "$shop"
  build/seed_shop_database "$shop" --orders "$orders"
fi
shop_step=$(sqlite3 "$shop/database/laundry.db" 'PRAGMA user_version')

labels=()
binaries=()
mkdir -p "$work/copies"
for commit in "${commits[@]}"; do
  tree="$work/$commit"
  [ -d "$tree" ] || git worktree add --detach "$tree" "$commit"
  cp bench/whole_lists_bench.cpp "$tree/bench/"
  (cd "$tree" && QS_TARGETS=whole_lists_bench bash scripts/build.sh build -DQS_BUILD_APP=OFF)
  copy="$work/copies/$commit.db"
  cp "$shop/database/laundry.db" "$copy"
  rm -f "$copy-wal" "$copy-shm"
  step=$(git show "$commit:src/db/schema.h" | sed -n 's/.*kSchemaVersion = \([0-9]*\);.*/\1/p')
  if [ "$step" -lt "$shop_step" ]; then
    # The indexes this checkout adds after that step.
    newer=$(sed -n 's/.*{\([0-9]*\), "CREATE INDEX IF NOT EXISTS \([a-z_]*\) .*/\1 \2/p' \
      src/db/added_indexes.cpp | awk -v s="$step" '$1 > s { print $2 }')
    {
      for index in $newer; do echo "DROP INDEX IF EXISTS $index;"; done
      echo "PRAGMA user_version = $step;"
    } | sqlite3 "$copy"
  fi
  labels+=("$commit")
  binaries+=("$tree/build/whole_lists_bench")
done
cp "$shop/database/laundry.db" "$work/copies/this.db"
rm -f "$work/copies/this.db-wal" "$work/copies/this.db-shm"
labels+=("this")
binaries+=("$here/build/whole_lists_bench")

python3 - "$runs" "${labels[@]}" -- "${binaries[@]}" -- "$work/copies" "${only[@]}" <<'EOF'
import os, statistics, subprocess, sys, time
args = sys.argv[1:]
runs = int(args[0])
first = args.index("--")
second = args.index("--", first + 1)
labels, binaries = args[1:first], args[first + 1:second]
copies, only = args[second + 1], args[second + 2:]

# Every build's benchmark starts on its own copy and says which calls it times.
pin = os.environ.get("QS_BENCH_CPUS")
pin = ["taskset", "-c", pin] if pin else []
builds = []
for label, binary in zip(labels, binaries):
    p = subprocess.Popen(pin + [binary, f"{copies}/{label}.db", "--serve", *only],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    calls = []
    for line in p.stdout:
        if line == "ready\n":
            break
        calls.append(tuple(line.rstrip("\n").split("\t")))
    else:
        sys.exit(f"{label}'s benchmark stopped before it was ready")
    builds.append((label, p, calls))
calls = builds[0][2]
if any(b[2] != calls for b in builds):
    sys.exit("the builds' benchmarks time different calls")

def ask(process, number, door):
    process.stdin.write(f"{number} {door}\n")
    process.stdin.flush()
    line = process.stdout.readline()
    if not line:
        sys.exit("a benchmark stopped partway")
    return float(line.split("\t")[0])

# Call by call the builds take turns, each round starting with another
# build, so that a spell of load falls on every build's time of that call.
times = {}
started = time.time()
for run in range(runs):
    for number, call in enumerate(calls):
        for d, door in enumerate(("page", "lan")):
            turn = (run + 2 * number + d) % len(builds)
            for label, process, _ in builds[turn:] + builds[:turn]:
                times.setdefault((label, call + (door,)), []).append(ask(process, number, door))
    print(f"run {run + 1}: {time.time() - started:.0f} s", file=sys.stderr)
for _, process, _ in builds:
    process.stdin.close()
    process.wait()

print(f"{'list':30} {'filter':6} {'door':4} " +
      " ".join(f"{l + ' min/med/max ms':>28}" for l in labels) + "  this/faster old: med  min")
slower = 0
slower_best = 0
keys = [call + (door,) for call in calls for door in ("page", "lan")]
for key in keys:
    cells, medians, bests = [], {}, {}
    for label in labels:
        t = sorted(times[(label, key)])
        medians[label] = statistics.median(t)
        bests[label] = t[0]
        cells.append(f"{t[0]:8.1f} {medians[label]:9.1f} {t[-1]:9.1f}")

    def over_faster(of):
        old = [of[l] for l in labels[:-1]]
        return of["this"] / min(old) if old and min(old) > 0 else float("nan")

    ratio, best_ratio = over_faster(medians), over_faster(bests)
    mark = " !" if ratio > 1.1 else ""
    slower += ratio > 1.1
    slower_best += best_ratio > 1.1
    print(f"{key[0]:30} {key[1]:6} {key[2]:4} " + " ".join(cells) +
          f"  {ratio:6.2f}{mark:2} {best_ratio:5.2f}")
print(f"{slower} of {len(keys)} medians above 1.1 x the faster earlier build's; "
      f"{slower_best} of the best times")
EOF
