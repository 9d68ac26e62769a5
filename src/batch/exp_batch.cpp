// __ieee754_exp_batch: the loop over the array, compiled once per instruction
// set, and the choice among them at run time.
//
// Highway re-includes this file once for each instruction set in
// batch_targets.h (foreach_target.h), each time inside that set's namespace
// and with that set's target attributes. The choice is made on the first
// call, from what the CPU and the operating system support.

// First: the refusals and pragmas must cover the inline code of every header,
// Highway's and the compiler's intrinsics among them.
#include "floating_point_discipline.h"

#if !(defined(__GNUC__) || defined(__clang__))
#error "math_kernel_batch: needs GCC or Clang, whose asm statements keep the vector operations as written."
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "batch/batch_targets.h"
#include "math_kernel.h"
#include "math_kernel_batch.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "batch/exp_batch.cpp"
#include "hwy/foreach_target.h"  // re-includes this file per instruction set

#include "batch/exp_lanes-inl.h"
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace math_kernel::batch::HWY_NAMESPACE {
namespace {

#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
// The fallback: the scalar routine itself, element by element.
void evaluate(const double* x, double* y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = __ieee754_exp(x[i]);
    }
}
#else
void evaluate(const double* x, double* y, std::size_t n) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    // Each vector is loaded before its results are stored, so y == x works.
    for (; i + lanes <= n; i += lanes) {
        hn::StoreU(exp_lanes(d, hn::LoadU(d, x + i)), d, y + i);
    }
    if (i < n) {
        // The last, partial vector goes through a buffer whose spare lanes
        // hold +0, for which e^x raises no flag, so that nothing is read or
        // written outside the arrays.
        constexpr std::size_t most_lanes = HWY_MAX_BYTES / sizeof(double);
        HWY_ALIGN double buffer[most_lanes] = {};
        const std::size_t rest = n - i;
        std::memcpy(buffer, x + i, rest * sizeof(double));
        hn::Store(exp_lanes(d, hn::Load(d, buffer)), d, buffer);
        std::memcpy(y + i, buffer, rest * sizeof(double));
    }
}
#endif

}  // namespace
}  // namespace math_kernel::batch::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace math_kernel::batch {
HWY_EXPORT(evaluate);

// Defined in this namespace (a function with C linkage is the same function
// wherever it is declared) so that the dispatch names `evaluate` unqualified:
// when only one instruction set is compiled, as with Clang on aarch64, where
// Highway does not dispatch at run time, HWY_DYNAMIC_DISPATCH(f) becomes
// that set's N_<SET>::f, looked up from here.
extern "C" MATH_KERNEL_BATCH_API void __ieee754_exp_batch(const double* x, double* y, std::size_t n) {
    if (n == 0) {
        return;
    }
    HWY_DYNAMIC_DISPATCH(evaluate)(x, y, n);
}
}  // namespace math_kernel::batch
#endif
