#!/usr/bin/env bash
# Builds the core and its tests with Clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the core tests, then runs every fuzzing harness of tests/fuzz over its seeds (the test
# fixtures of its format) and a fixed, seeded number of mutations. Any sanitizer report, crash
# or failed test fails the check.
#   SANITIZER_BUILD_DIR  build folder (build-sanitizers)
#   FUZZ_RUNS            mutations per harness, instead of the counts below (about a minute
#                        in all on two cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${SANITIZER_BUILD_DIR:-build-sanitizers}
jobs=${JOBS:-$(nproc)}

# Mutations of each harness: about ten seconds each, the slower readers getting fewer.
declare -A mutations=([gsi]=10000 [dat]=20000 [carnet]=30000 [obs]=30000 [pipeline]=8000)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target core_tests orvane-fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "== Tests du cœur sous AddressSanitizer et UndefinedBehaviorSanitizer"
(cd "$build/tests" && ./core_tests --gtest_brief=1)

# The harnesses write and read a few files at every run: in memory when the system offers it.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seeds of each harness: the fixtures of its format.
seeds() {
    case $1 in
    gsi) ls "$root"/tests/fixtures/*/*.gsi "$root"/tests/fixtures/*/*.GSI ;;
    dat) ls "$root"/tests/fixtures/*/*.dat ;;
    carnet) ls "$root"/tests/fixtures/*/*.carnet ;;
    obs) ls "$root"/tests/fixtures/*/*.obs ;;
    pipeline) ls "$root"/tests/fixtures/*/*.gsi "$root"/tests/fixtures/*/*.GSI "$root"/tests/fixtures/*/*.dat ;;
    esac
}

# Runs one harness over its seeds and its mutations; its output goes to $work/<harness>.log.
fuzz() {
    local harness=$1 corpus="$work/$1" n=0 f runs
    mkdir -p "$corpus"
    for f in $(seeds "$harness"); do
        n=$((n + 1))
        if [[ $harness == pipeline ]]; then
            # The first byte picks the reader: "G" (odd) GSI, "D" (even) DAT.
            case $f in *.dat) printf 'D' ;; *) printf 'G' ;; esac >"$corpus/seed$n"
            cat "$f" >>"$corpus/seed$n"
        else
            cp "$f" "$corpus/seed$n"
        fi
    done
    runs=${FUZZ_RUNS:-${mutations[$harness]}}
    echo "== Fuzzing $harness : $n graines, $runs mutations" >"$work/$harness.log"
    # An input that finds a fault is kept in the build folder, to be run again alone.
    (cd "$work" && "$root/$build/tests/fuzz/fuzz_$harness" -seed=1 -runs="$runs" -max_len=4096 \
        -timeout=10 -rss_limit_mb=2048 -dict="$root/tests/fuzz/$harness.dict" \
        -artifact_prefix="$root/$build/fuzz-$harness-" -print_final_stats=1 "$corpus" >>"$work/$harness.log" 2>&1)
}

# The harnesses run side by side, as many at a time as there are jobs.
harnesses=(gsi dat carnet obs pipeline)
declare -A pids
failed=()
for harness in "${harnesses[@]}"; do
    while (($(jobs -rp | wc -l) >= jobs)); do
        wait -n || true
    done
    fuzz "$harness" &
    pids[$harness]=$!
done
for harness in "${harnesses[@]}"; do
    if wait "${pids[$harness]}"; then
        head -n 1 "$work/$harness.log"
        grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$work/$harness.log" || true
    else
        tail -n 60 "$work/$harness.log" >&2
        echo "Le fuzzing de $harness a trouvé une faute (entrée gardée dans $build/fuzz-$harness-*)." >&2
        failed+=("$harness")
    fi
done
((${#failed[@]} == 0)) || exit 1
echo "== Sanitizers : aucune faute"
