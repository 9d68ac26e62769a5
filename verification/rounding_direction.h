// The four IEEE rounding directions: the library's names for them, their
// <cfenv> macros, and setting one for a scope. Used by the tests, the tools
// and the matrix programs alike; header-only and free of MPFR, so that the
// cross-compiled row programs can use it too.
//
// A platform's <cfenv> may lack a direction's macro (soft-float targets
// often define FE_TONEAREST only); its `macro` is then -1 and setting it
// fails. A platform may also accept a direction and then ignore it: whether
// its arithmetic honours the change is for the platform probe to find out.
#ifndef MATH_KERNEL_ROUNDING_DIRECTION_H
#define MATH_KERNEL_ROUNDING_DIRECTION_H

#include <cfenv>
#include <cstring>

namespace math_kernel::verification {

enum class rounding { nearest, upward, downward, toward_zero };

inline constexpr rounding all_roundings[] = {rounding::nearest, rounding::upward, rounding::downward,
                                             rounding::toward_zero};

struct rounding_direction {
    rounding mode;
    const char* name;  // as the command lines spell it: nearest, up, down, zero
    int macro;         // the <cfenv> macro, or -1 where the platform does not define it
};

inline constexpr rounding_direction rounding_directions[] = {
    {rounding::nearest, "nearest", FE_TONEAREST},
#ifdef FE_UPWARD
    {rounding::upward, "up", FE_UPWARD},
#else
    {rounding::upward, "up", -1},
#endif
#ifdef FE_DOWNWARD
    {rounding::downward, "down", FE_DOWNWARD},
#else
    {rounding::downward, "down", -1},
#endif
#ifdef FE_TOWARDZERO
    {rounding::toward_zero, "zero", FE_TOWARDZERO},
#else
    {rounding::toward_zero, "zero", -1},
#endif
};

// The identifier-style name, for test names and messages: "nearest",
// "upward", "downward", "toward_zero".
constexpr const char* rounding_name(rounding mode) noexcept {
    switch (mode) {
        case rounding::upward: return "upward";
        case rounding::downward: return "downward";
        case rounding::toward_zero: return "toward_zero";
        case rounding::nearest: break;
    }
    return "nearest";
}

static_assert(static_cast<int>(rounding::nearest) == 0 && static_cast<int>(rounding::upward) == 1 &&
              static_cast<int>(rounding::downward) == 2 && static_cast<int>(rounding::toward_zero) == 3,
              "rounding_directions is indexed by the enumeration");

constexpr const rounding_direction& direction_of(rounding mode) noexcept {
    return rounding_directions[static_cast<int>(mode)];
}

// The direction a command line calls `name` (nearest, up, down, zero), or nullptr.
inline const rounding_direction* find_rounding_direction(const char* name) noexcept {
    for (const auto& d : rounding_directions) {
        if (std::strcmp(d.name, name) == 0) return &d;
    }
    return nullptr;
}

// True when the platform both accepts the direction and reports it back.
inline bool set_rounding_direction(const rounding_direction& d) noexcept {
    return d.macro != -1 && std::fesetround(d.macro) == 0 && std::fegetround() == d.macro;
}

// Sets the calling thread's rounding direction for the scope's lifetime.
class scoped_rounding {
public:
    explicit scoped_rounding(rounding mode) noexcept : saved_(std::fegetround()) {
        set_rounding_direction(direction_of(mode));
    }
    ~scoped_rounding() { std::fesetround(saved_); }
    scoped_rounding(const scoped_rounding&) = delete;
    scoped_rounding& operator=(const scoped_rounding&) = delete;

private:
    int saved_;
};

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_ROUNDING_DIRECTION_H
