# SPDX-License-Identifier: MIT
# 64-bit RISC-V, rv64gc (Debian g++-riscv64-linux-gnu), run under qemu-user. Has fused multiply-add.
set(MATH_KERNEL_TRIPLE riscv64-linux-gnu)
set(MATH_KERNEL_SYSTEM_PROCESSOR riscv64)
set(MATH_KERNEL_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
