// SPDX-License-Identifier: MIT
/* The target's <fenv.h> values, as the C library defines them, for the
   crate's tests (src/lib.rs reads them). */
#include <fenv.h>

const int math_kernel_testkit_fe_tonearest = FE_TONEAREST;
const int math_kernel_testkit_fe_upward = FE_UPWARD;
const int math_kernel_testkit_fe_downward = FE_DOWNWARD;
const int math_kernel_testkit_fe_towardzero = FE_TOWARDZERO;
const int math_kernel_testkit_fe_invalid = FE_INVALID;
const int math_kernel_testkit_fe_overflow = FE_OVERFLOW;
const int math_kernel_testkit_fe_underflow = FE_UNDERFLOW;
const int math_kernel_testkit_fe_inexact = FE_INEXACT;
