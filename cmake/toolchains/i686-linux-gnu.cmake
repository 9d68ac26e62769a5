# SPDX-License-Identifier: MIT
# 32-bit x86 (Debian g++-i686-linux-gnu). Its static programs run on an x86-64 Linux kernel directly; its default floating-point unit is the x87.
set(MATH_KERNEL_TRIPLE i686-linux-gnu)
set(MATH_KERNEL_SYSTEM_PROCESSOR i686)
set(MATH_KERNEL_QEMU )
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
