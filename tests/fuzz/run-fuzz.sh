#!/usr/bin/env bash
# Builds the open-path fuzzer with clang, makes the seed corpus, checks the
# kept regression inputs, then fuzzes for SECONDS (default 600) with one job.
#   tests/fuzz/run-fuzz.sh [SECONDS] [extra libFuzzer flags...]
# Environment: FUZZ_BUILD_DIR (build folder, corpus and crash inputs; by
# default lumetra-fuzz under the temporary folder), CC/CXX (clang-14).
# Found inputs land in $FUZZ_BUILD_DIR/artifacts; the exit code is libFuzzer's.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
seconds=${1:-600}
shift || true
build=${FUZZ_BUILD_DIR:-${TMPDIR:-/tmp}/lumetra-fuzz}
export CC=${CC:-clang-14} CXX=${CXX:-clang++-14}

log_tag=fuzz
# shellcheck source=tests/support/lib.sh
source "$here/../support/lib.sh"

# clang and its runtime libraries (libFuzzer, the sanitizers) are not part
# of the project's usual setup.
install_line="apt-get install --no-install-recommends clang-14 libclang-rt-14-dev gstreamer1.0-tools"
if ! command -v "$CXX" >/dev/null || ! compgen -G "$("$CXX" -print-runtime-dir)/libclang_rt.fuzzer*" >/dev/null; then
  log "needs $CXX with libFuzzer: $install_line"
  exit 1
fi

log "building in $build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 >/dev/null

seeds=$build/seeds
corpus=$build/corpus
artifacts=$build/artifacts
mkdir -p "$corpus" "$artifacts"
if [[ ! -d $seeds ]]; then
  log "making seeds in $seeds"
  "$here/make-seeds.sh" "$seeds" >/dev/null
fi

# Leak checks after every input cost two thirds of the speed (GStreamer
# frees much of an input's memory later, on its own threads, so libFuzzer
# suspects each input): the fuzzing runs without them, and a leak pass
# over the whole corpus follows.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# GLib's slices come from malloc, where ASan sees them.
export G_SLICE=always-malloc

regressions=()
for file in "$here"/regressions/*; do
  [[ -f $file && $file != *.md ]] && regressions+=("$file")
done
# The faults they once showed were races (one run in a hundred or so):
# each runs 300 times.
if ((${#regressions[@]})); then
  log "replaying ${#regressions[@]} kept regression inputs, 300 times each"
  "$build/fuzz_open" -runs=300 -timeout=20 "${regressions[@]}" >"$build/regressions.log" 2>&1 ||
    { tail -n 60 "$build/regressions.log"; log "a kept regression input fails"; exit 1; }
fi

log "fuzzing for $seconds s"
status=0
"$build/fuzz_open" "$corpus" "$seeds" -dict="$here/mp3.dict" -detect_leaks=0 \
  -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=16384 -len_control=0 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" || status=$?
log "fuzzing exit code $status"

log "leak pass over the corpus ($(find "$corpus" -type f | wc -l) inputs)"
leaks=0
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz_open" "$corpus" -runs=0 -max_len=16384 \
  -artifact_prefix="$artifacts/" >"$build/leaks.log" 2>&1 || leaks=$?
if ((leaks)); then
  tail -n 40 "$build/leaks.log"
  log "leak pass exit code $leaks"
else
  log "no leak"
fi
log "found inputs, if any: $artifacts"
((status)) && exit "$status"
exit "$leaks"
