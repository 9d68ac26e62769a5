# SPDX-License-Identifier: MIT
# Shared part of the Linux cross toolchain files. The including file sets
# MATH_KERNEL_TRIPLE and MATH_KERNEL_QEMU. The compiler is the triple's GCC
# unless the command line names another with -DCMAKE_CXX_COMPILER=clang++:
# Clang then compiles for the triple (CMAKE_CXX_COMPILER_TARGET) and links
# with the same GNU cross binutils, libraries and C library as GCC.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MATH_KERNEL_SYSTEM_PROCESSOR})
if(NOT CMAKE_CXX_COMPILER)
    set(CMAKE_CXX_COMPILER ${MATH_KERNEL_TRIPLE}-g++)
endif()
set(CMAKE_CXX_COMPILER_TARGET ${MATH_KERNEL_TRIPLE})

# Static programs run under qemu-user without a sysroot argument. A program
# that needs a shared library the distribution ships only as such (the batch
# row's Highway runtime) is linked dynamically instead, with
# -DMATH_KERNEL_CROSS_DYNAMIC=ON, and runs with the cross C library's
# directory as qemu's sysroot, where it finds the dynamic loader.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MATH_KERNEL_CROSS_DYNAMIC)
if(MATH_KERNEL_CROSS_DYNAMIC)
    if(MATH_KERNEL_QEMU)
        set(MATH_KERNEL_QEMU ${MATH_KERNEL_QEMU} -L /usr/${MATH_KERNEL_TRIPLE})
    endif()
else()
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
if(MATH_KERNEL_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MATH_KERNEL_QEMU})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${MATH_KERNEL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
