# SPDX-License-Identifier: MIT
# 64-bit POWER, little-endian (Debian g++-powerpc64le-linux-gnu, POWER8 and up), run under qemu-user. Has fused multiply-add.
set(MATH_KERNEL_TRIPLE powerpc64le-linux-gnu)
set(MATH_KERNEL_SYSTEM_PROCESSOR ppc64le)
set(MATH_KERNEL_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
