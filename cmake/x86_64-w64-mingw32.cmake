# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64-posix (the
# posix thread model, so std::thread works), linked statically so that the
# .exe runs alone (also under wine). Long double there is the x87 80-bit type,
# the hardware extended type. Debian has no cairo for MinGW: build without
# figures. Usage:
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
#     -DVANTREL_BUILD_FIGURES=OFF -DVANTREL_BUILD_WINDOW=OFF -DVANTREL_BUILD_TESTS=OFF \
#     -DVANTREL_BUILD_BENCHMARKS=OFF
# (scripts/windows-check.sh does so and checks the result under wine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
