// SPDX-License-Identifier: MIT
// What the module's build adds to Highway's WebAssembly SIMD128 target, in
// three parts below. First, the binary64 operations that Highway 1.0.3
// (Debian 12's) does not define: its WASM target declares
// HWY_HAVE_FLOAT64 0 and has no Set, arithmetic or Trunc for Vec128<double>,
// while its loads, stores, blends, bit casts and conversions of 64-bit lanes
// already serve double. Each operation is the one SIMD128 instruction
// (f64x2.splat, add, sub, mul, div, trunc), each lane rounded to nearest as
// WebAssembly's scalar f64 operations are. These are Highway's operations,
// not the kernel's: the kernel (src/batch/exp_lanes-inl.h, exp_batch.cpp)
// keeps its one home and is compiled from there. A Highway whose WASM
// target has binary64 (HWY_HAVE_FLOAT64 1) defines them itself, and this
// part then adds nothing.
#if HWY_TARGET == HWY_WASM && !HWY_HAVE_FLOAT64

// Highway's per-target include guard.
#if defined(MATH_KERNEL_JS_WASM_F64_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef MATH_KERNEL_JS_WASM_F64_INL_H_
#undef MATH_KERNEL_JS_WASM_F64_INL_H_
#else
#define MATH_KERNEL_JS_WASM_F64_INL_H_
#endif

HWY_BEFORE_NAMESPACE();
namespace hwy {
namespace HWY_NAMESPACE {

template <size_t N>
HWY_API Vec128<double, N> Set(Simd<double, N, 0> /* tag */, const double t) {
    return Vec128<double, N>{wasm_f64x2_splat(t)};
}
template <size_t N>
HWY_API Vec128<double, N> operator+(const Vec128<double, N> a, const Vec128<double, N> b) {
    return Vec128<double, N>{wasm_f64x2_add(a.raw, b.raw)};
}
template <size_t N>
HWY_API Vec128<double, N> operator-(const Vec128<double, N> a, const Vec128<double, N> b) {
    return Vec128<double, N>{wasm_f64x2_sub(a.raw, b.raw)};
}
template <size_t N>
HWY_API Vec128<double, N> operator*(const Vec128<double, N> a, const Vec128<double, N> b) {
    return Vec128<double, N>{wasm_f64x2_mul(a.raw, b.raw)};
}
template <size_t N>
HWY_API Vec128<double, N> operator/(const Vec128<double, N> a, const Vec128<double, N> b) {
    return Vec128<double, N>{wasm_f64x2_div(a.raw, b.raw)};
}
// Toward zero, exactly; no flag (WebAssembly has none).
template <size_t N>
HWY_API Vec128<double, N> Trunc(const Vec128<double, N> v) {
    return Vec128<double, N>{wasm_f64x2_trunc(v.raw)};
}

}  // namespace HWY_NAMESPACE
}  // namespace hwy
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
#endif  // HWY_TARGET == HWY_WASM && !HWY_HAVE_FLOAT64

// Second, Highway's DemoteTo from binary64 to int32 is the one instruction
// i32x4.trunc_sat_f64x2_s_zero, but LLVM 14 (Debian 12's Clang) splits it
// into two scalar conversions, each with range checks and branches, when its
// result is then stored or widened as two lanes, which is how the kernel
// uses it. The same instruction with the result behind an empty asm, where
// LLVM cannot split it; a non-template overload, so it is chosen over
// Highway's template for the kernel's two lanes. Same lanes, same bits.
#if HWY_TARGET == HWY_WASM && defined(__clang__) && __clang_major__ <= 14
#if defined(MATH_KERNEL_JS_WASM_DEMOTE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef MATH_KERNEL_JS_WASM_DEMOTE_INL_H_
#undef MATH_KERNEL_JS_WASM_DEMOTE_INL_H_
#else
#define MATH_KERNEL_JS_WASM_DEMOTE_INL_H_
#endif
HWY_BEFORE_NAMESPACE();
namespace hwy {
namespace HWY_NAMESPACE {

HWY_API Vec128<int32_t, 2> DemoteTo(Simd<int32_t, 2, 0> /* tag */, const Vec128<double, 2> v) {
    v128_t k = wasm_i32x4_trunc_sat_f64x2_zero(v.raw);
    __asm__("" : "+r"(k));
    return Vec128<int32_t, 2>{k};
}

}  // namespace HWY_NAMESPACE
}  // namespace hwy
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
#endif  // LLVM 14

#if HWY_TARGET == HWY_WASM
#if defined(MATH_KERNEL_JS_WASM_FORMS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef MATH_KERNEL_JS_WASM_FORMS_INL_H_
#undef MATH_KERNEL_JS_WASM_FORMS_INL_H_
#else
#define MATH_KERNEL_JS_WASM_FORMS_INL_H_
#endif
HWY_BEFORE_NAMESPACE();
namespace hwy {
namespace HWY_NAMESPACE {

// Third, engines have no 128-bit instruction for some SIMD128 operations on
// 64-bit lanes and emulate them: V8 on x86 spends six instructions on
// i64x2.shr_s, with which Highway broadcasts the sign bit for
// IfNegativeThenElse, and i64x2.all_true is a compare with zero, a test
// and a flag. A signed comparison with zero (one pcmpgtq there) gives the
// same mask, and i64x2.bitmask (one movmskpd) tells all and none. The zero
// is behind an empty asm, or LLVM turns the comparison back into the shift.
// Same lanes, same results.
HWY_API Vec128<double, 2> IfNegativeThenElse(const Vec128<double, 2> v, const Vec128<double, 2> yes,
                                             const Vec128<double, 2> no) {
    v128_t zero = wasm_i64x2_splat(0);
    __asm__("" : "+r"(zero));
    return Vec128<double, 2>{wasm_v128_bitselect(yes.raw, no.raw, wasm_i64x2_lt(v.raw, zero))};
}
// The kernel compares magnitudes (x & INT64_MAX) with limits, signed. LLVM
// knows both are not negative and turns the comparison into an unsigned
// one, which SIMD128 lacks for 64-bit lanes, and then compares lane by
// lane in scalar code. With one operand behind an empty asm it keeps
// i64x2.gt_s, the comparison Highway's operator> is. operator< is
// Highway's, which calls this one with the operands swapped.
HWY_API Mask128<int64_t, 2> operator>(Vec128<int64_t, 2> a, const Vec128<int64_t, 2> b) {
    __asm__("" : "+r"(a.raw));
    return Mask128<int64_t, 2>{wasm_i64x2_gt(a.raw, b.raw)};
}
HWY_API bool AllTrue(Simd<int64_t, 2, 0> /* tag */, const Mask128<int64_t, 2> m) {
    return wasm_i64x2_bitmask(m.raw) == 3;
}
HWY_API bool AllTrue(Simd<double, 2, 0> /* tag */, const Mask128<double, 2> m) {
    return wasm_i64x2_bitmask(m.raw) == 3;
}
HWY_API bool AllFalse(Simd<int64_t, 2, 0> /* tag */, const Mask128<int64_t, 2> m) {
    return wasm_i64x2_bitmask(m.raw) == 0;
}
HWY_API bool AllFalse(Simd<double, 2, 0> /* tag */, const Mask128<double, 2> m) {
    return wasm_i64x2_bitmask(m.raw) == 0;
}

}  // namespace HWY_NAMESPACE
}  // namespace hwy
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
#endif  // HWY_TARGET == HWY_WASM
