# SPDX-License-Identifier: MIT
# 64-bit POWER, big-endian (Debian g++-powerpc64-linux-gnu), run under qemu-user. Has fused multiply-add.
set(MATH_KERNEL_TRIPLE powerpc64-linux-gnu)
set(MATH_KERNEL_SYSTEM_PROCESSOR ppc64)
set(MATH_KERNEL_QEMU qemu-ppc64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
