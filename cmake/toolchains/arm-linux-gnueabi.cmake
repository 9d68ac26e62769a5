# SPDX-License-Identifier: MIT
# 32-bit Arm, soft-float EABI (Debian g++-arm-linux-gnueabi), run under qemu-user: binary64 arithmetic comes from the compiler runtime's software routines.
set(MATH_KERNEL_TRIPLE arm-linux-gnueabi)
set(MATH_KERNEL_SYSTEM_PROCESSOR arm)
set(MATH_KERNEL_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
