# shellcheck shell=bash
# What the build scripts share: the CMake generator, and the time of each
# phase of a run. Sourced.

# choose_generator BUILD_DIR: sets generator to (-G Ninja) for a new build
# folder when Ninja is installed (it keeps both cores busy to the end); a
# folder made before keeps the generator it has.
# shellcheck disable=SC2034 # generator is read by the caller
choose_generator() {
  generator=()
  if [[ ! -f $1/CMakeCache.txt ]] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
}

# phase_time NAME SECONDS: prints the time of a phase, and notes it in
# LUMETRA_PHASE_TIMES (a file) when the caller keeps one.
phase_time() {
  printf '[time] %s: %d min %02d s\n' "$1" $(($2 / 60)) $(($2 % 60))
  if [[ -n ${LUMETRA_PHASE_TIMES:-} ]]; then
    printf '%s\t%s\n' "$1" "$2" >>"$LUMETRA_PHASE_TIMES"
  fi
}
