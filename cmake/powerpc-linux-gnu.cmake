# Cross build for 32-bit big-endian PowerPC Linux; the programs built run under qemu-ppc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)

# The PowerPC headers and libraries live in /usr/powerpc-linux-gnu/{include,lib}. Debian's cross
# compiler already searches there by itself (its own sysroot is /); passing that folder as
# --sysroot through CMAKE_SYSROOT would make the linker miss libc, so it only roots CMake's searches.
set(CMAKE_FIND_ROOT_PATH /usr/powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest and gtest_discover_tests start the test programs through this; -L points qemu at the
# PowerPC dynamic loader and C/C++ libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR "qemu-ppc;-L;/usr/powerpc-linux-gnu")
