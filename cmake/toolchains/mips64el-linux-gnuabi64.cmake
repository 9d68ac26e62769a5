# SPDX-License-Identifier: MIT
# 64-bit MIPS release 2, little-endian, n64 ABI (Debian g++-mips64el-linux-gnuabi64), run under qemu-user.
set(MATH_KERNEL_TRIPLE mips64el-linux-gnuabi64)
set(MATH_KERNEL_SYSTEM_PROCESSOR mips64el)
set(MATH_KERNEL_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
