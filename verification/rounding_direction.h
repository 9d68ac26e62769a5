// SPDX-License-Identifier: MIT
// The four IEEE rounding directions: the library's names for them, their
// <cfenv> macros, and setting one for a scope. Used by the tests, the tools
// and the matrix programs alike; header-only and free of MPFR, so that the
// cross-compiled row programs can use it too.
//
// A platform's <cfenv> may lack a direction's macro (soft-float targets
// often define FE_TONEAREST only); its `macro` is then -1 and setting it
// fails. A platform may also accept a direction and then ignore it:
// try_rounding_direction checks that the arithmetic honours the change.
#ifndef MATH_KERNEL_ROUNDING_DIRECTION_H
#define MATH_KERNEL_ROUNDING_DIRECTION_H

#include <cfenv>
#include <string_view>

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

static_assert(rounding_directions[0].mode == rounding::nearest && rounding_directions[1].mode == rounding::upward &&
                  rounding_directions[2].mode == rounding::downward &&
                  rounding_directions[3].mode == rounding::toward_zero,
              "rounding_directions is indexed by the enumeration");

constexpr const rounding_direction& direction_of(rounding mode) noexcept {
    return rounding_directions[static_cast<int>(mode)];
}

// The direction a command line calls `name` (nearest, up, down, zero), or nullptr.
constexpr const rounding_direction* find_rounding_direction(std::string_view name) noexcept {
    for (const auto& d : rounding_directions) {
        if (d.name == name) return &d;
    }
    return nullptr;
}

// The direction whose identifier-style name (rounding_name) is `name`
// (nearest, upward, downward, toward_zero), or nullptr: the accuracy tool's
// --rounding.
constexpr const rounding_direction* find_rounding_named(std::string_view name) noexcept {
    for (const auto& d : rounding_directions) {
        if (rounding_name(d.mode) == name) return &d;
    }
    return nullptr;
}

// What became of a request for a rounding direction. A platform can refuse
// it (fesetround fails), accept it without reporting it back (fegetround
// still names another direction: mips64el under qemu-user), or accept and
// report it while its arithmetic goes on rounding to nearest (the soft-float
// routines of armel). Only `set` means that binary64 operations now round
// in that direction.
enum class direction_outcome { set, unavailable, refused, not_reported, not_honoured };

// Why a direction is not available, in words for a diagnostic.
inline const char* describe(direction_outcome outcome) noexcept {
    switch (outcome) {
        case direction_outcome::set: return "set";
        case direction_outcome::unavailable: return "<fenv.h> does not define it";
        case direction_outcome::refused: return "fesetround refuses it";
        case direction_outcome::not_reported: return "fesetround accepts it, but fegetround does not report it";
        case direction_outcome::not_honoured:
            return "fesetround accepts it and fegetround reports it, but additions still round to nearest";
    }
    return "?";
}

// The rounding direction that 1 + 0.75 ulp and -1 - 0.75 ulp reveal: the
// four directions give four different pairs of sums (nearest rounds both
// away from 1, upward only the positive one, downward only the negative one,
// toward zero neither). The operands are volatile so that the compiler
// cannot fold the sums under its own assumption of round-to-nearest, and so
// are the sums, so that an x87 rounds them to binary64 when storing them.
inline int observed_rounding_direction() noexcept {
    volatile double one = 1.0;
    volatile double three_quarters_ulp = 0x1.8p-53;
    volatile double positive = one + three_quarters_ulp;
    volatile double negative = -one - three_quarters_ulp;
    const bool positive_up = positive != 1.0;
    const bool negative_down = negative != -1.0;
    if (positive_up && negative_down) return FE_TONEAREST;
#ifdef FE_UPWARD
    if (positive_up) return FE_UPWARD;
#endif
#ifdef FE_DOWNWARD
    if (negative_down) return FE_DOWNWARD;
#endif
#ifdef FE_TOWARDZERO
    if (!positive_up && !negative_down) return FE_TOWARDZERO;
#endif
    return -1;
}

// Sets the direction and checks that the arithmetic really follows it.
inline direction_outcome try_rounding_direction(const rounding_direction& d) noexcept {
    if (d.macro == -1) return direction_outcome::unavailable;
    if (std::fesetround(d.macro) != 0) return direction_outcome::refused;
    if (std::fegetround() != d.macro) return direction_outcome::not_reported;
    if (observed_rounding_direction() != d.macro) return direction_outcome::not_honoured;
    return direction_outcome::set;
}

// True when the platform accepts the direction, reports it back and rounds
// its additions that way.
inline bool set_rounding_direction(const rounding_direction& d) noexcept {
    return try_rounding_direction(d) == direction_outcome::set;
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
