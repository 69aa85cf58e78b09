# What a test program or a benchmark is built with, set on each target
# where it is made; the program's own libraries and programs keep the
# build's flags and the default linker, with which its package and the
# disc's player folder were checked.

# Test programs and benchmarks link with lld where it is installed: it
# links one of them in a fifth of the time of the default linker, and
# there are forty of them.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LUMETRA_HAVE_LLD)

# lumetra_bench_target(<target> [HEADERS <kind>]): a benchmark, compiled
# as the program is, so that its figures are the program's; linked with
# lld. HEADERS: the kind of precompiled headers it reuses (lumetra_pch()).
function(lumetra_bench_target target)
  cmake_parse_arguments(T "" "HEADERS" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(LUMETRA_HAVE_LLD AND type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  endif()
  if(T_HEADERS)
    lumetra_pch(${T_HEADERS} ${target})
  endif()
endfunction()

# lumetra_test_target(<target> [HEADERS <kind>]): a test program, or a
# library or tool that tests are made with. In an optimised build it is
# compiled without optimisation, which halves its compile: tests spend
# their time waiting for windows and sounds, and what they test, the
# program's libraries, keeps the build's flags. Linked with lld.
function(lumetra_test_target target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
  set_property(TARGET ${target} PROPERTY LUMETRA_TEST_CODE ON)
  lumetra_bench_target(${target} ${ARGN})
endfunction()
