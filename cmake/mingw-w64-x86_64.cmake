# Cross build for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The top-level build does this by itself into build/windows/ when the
# compiler is installed (g++-mingw-w64-x86-64-posix).
#
# The -posix compilers: their libstdc++ has std::thread and std::mutex,
# which the -win32 flavour lacks in GCC 12. The run time (libgcc, libstdc++,
# winpthread) is linked statically, so that the program imports only DLLs
# that Windows has. -municode (wWinMain) is the program target's own flag.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMETRA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMETRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMETRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMETRA_MINGW_TRIPLE}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Headers and libraries come from the mingw-w64 tree and from the prefixes
# given in CMAKE_PREFIX_PATH (the cross-built libjpeg), never from the
# host's /usr: a host libjpeg.a would link and then fail at run time.
# Programs (windres, objdump, python3) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMETRA_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
