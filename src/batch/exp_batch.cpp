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
// Vectors from x on, as long as their lanes all pass fast_lanes() (at most
// m of them), software-pipelined in three stages; returns how many it did.
// Each step finishes vector j - 2, computes the correction of vector j - 1
// and reduces vector j. The three are independent and each waits only for
// results of the step before, so the core's scheduler holds operations that
// are nearly ready instead of a whole vector's chain of about 80 cycles (on
// Zen 3 it was full 93 % of the time without this; see docs/performance.md).
// Every lane's operations are those of reduce_and_finish(), in the same
// order. Vector j is loaded before vector j - 2 is stored, so y == x works.
std::size_t evaluate_run(D d, const double* x, double* y, std::size_t m) {
    const std::size_t lanes = hn::Lanes(d);
    V next = hn::LoadU(d, x);
    if (!fast_lanes(d, next)) {
        return 0;
    }
    // After stage 1 of the newest vector, and after stage 2 of the one before.
    V a_hi, a_lo, a_r, a_s, b_hi, b_lo, b_r, b_c;
    V32 a_k, b_k;
    reduction_stage(d, next, next, rounding_offset(d, next), a_hi, a_lo, a_r, a_s, a_k);
    std::size_t j = 1;  // vectors reduced
    for (;;) {
        bool more = j < m;
        if (more) {
            next = hn::LoadU(d, x + j * lanes);
            more = fast_lanes(d, next);
        }
        if (j >= 2) {
            hn::StoreU(scale_directly(d, unscaled_result(d, b_hi, b_lo, b_r, b_c), b_k), d, y + (j - 2) * lanes);
        }
        b_c = correction_stage(d, a_r, a_s);
        b_hi = a_hi;
        b_lo = a_lo;
        b_r = a_r;
        b_k = a_k;
        if (!more) {
            break;
        }
        reduction_stage(d, next, next, rounding_offset(d, next), a_hi, a_lo, a_r, a_s, a_k);
        ++j;
    }
    hn::StoreU(scale_directly(d, unscaled_result(d, b_hi, b_lo, b_r, b_c), b_k), d, y + (j - 1) * lanes);
    return j;
}

void evaluate(const double* x, double* y, std::size_t n) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    // Runs of vectors that take the fast path, each ended by one that does
    // not, or by the end of the array.
    while (i + lanes <= n) {
        i += evaluate_run(d, x + i, y + i, (n - i) / lanes) * lanes;
        if (i + lanes <= n) {
            hn::StoreU(exp_lanes(d, hn::LoadU(d, x + i)), d, y + i);
            i += lanes;
        }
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
