// SPDX-License-Identifier: MIT
// An independent model of the exponential's operation sequence.
//
// Every binary64 operation is performed by MPFR (binary64_mpfr), so the model
// depends neither on the host's floating-point unit nor on how the compiler
// treats floating-point code. It is the referee for every bit-identity check:
// the library is compared against it, never against itself.
//
// A deliberate second home of the sequence in src/exp_sequence.h: written
// apart from it, with its own constants (exp_model.cpp) and none of the
// library's headers, and to stay so. Sharing code with the library would
// turn the comparison into the code checking itself. model_agreement_test
// (the stream, the directed cases, every regime) and the documented digests
// hold the two together; a change to the sequence changes both.
#ifndef MATH_KERNEL_EXP_MODEL_H
#define MATH_KERNEL_EXP_MODEL_H

#include <vector>

#include "binary64_mpfr.h"

namespace math_kernel::verification {

// e^x as the routine computes it, under the given rounding direction.
double model_exp(double x, rounding mode);

// The same, appending to `operations` every binary64 operation the routine
// performs for x, in order (see binary64_mpfr::record_operations). Special
// arguments decided on the encoding alone, NaNs and infinities, perform none.
double model_exp(double x, rounding mode, std::vector<probe::probe_case>& operations);

// The individual computation paths, each applied to x regardless of the
// regime x belongs to. They let a test show which path an argument took.
enum class exp_path { tiny, no_reduction, one_step, general };
double model_exp_path(exp_path path, double x, rounding mode);

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_EXP_MODEL_H
