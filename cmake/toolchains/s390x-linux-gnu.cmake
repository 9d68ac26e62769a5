# SPDX-License-Identifier: MIT
# IBM Z (Debian g++-s390x-linux-gnu), run under qemu-user. Big-endian, and has fused multiply-add.
set(MATH_KERNEL_TRIPLE s390x-linux-gnu)
set(MATH_KERNEL_SYSTEM_PROCESSOR s390x)
set(MATH_KERNEL_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
