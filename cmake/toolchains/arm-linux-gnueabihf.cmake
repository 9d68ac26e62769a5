# SPDX-License-Identifier: MIT
# 32-bit Arm, hard-float EABI (Debian g++-arm-linux-gnueabihf), for ARMv7 with
# VFPv4 and NEON (-mfpu=neon-vfpv4: a Cortex-A7, A15 or A17, as in most 32-bit
# phones and Raspberry Pi OS images), run under qemu-user. VFPv4 has fused
# multiply-add (vfma.f64), which GCC contracts into by default. Debian's
# armhf default FPU, VFPv3-D16, has none.
set(MATH_KERNEL_TRIPLE arm-linux-gnueabihf)
set(MATH_KERNEL_SYSTEM_PROCESSOR arm)
set(MATH_KERNEL_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# Options rather than CMAKE_CXX_FLAGS_INIT, which a row's own CMAKE_CXX_FLAGS replaces.
add_compile_options(-march=armv7-a -mfpu=neon-vfpv4 -mfloat-abi=hard)
