# SPDX-License-Identifier: MIT
# 64-bit Arm (Debian g++-aarch64-linux-gnu), run under qemu-user. Has fused multiply-add.
set(MATH_KERNEL_TRIPLE aarch64-linux-gnu)
set(MATH_KERNEL_SYSTEM_PROCESSOR aarch64)
set(MATH_KERNEL_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
