// SPDX-License-Identifier: MIT
// <math.h> for the module's freestanding build, which has no C library:
// Highway's ops/shared-inl.h includes it, and its WebAssembly target uses
// nothing from it. Empty on purpose, so that no C library function (and
// no other implementation of a mathematical function) can reach the module.
#ifndef MATH_KERNEL_JS_MATH_H
#define MATH_KERNEL_JS_MATH_H
#endif
