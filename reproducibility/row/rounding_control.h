// Rounding directions by the names the command-line tools use, and setting
// them with fesetround, with a check that the platform accepted the change.
#ifndef MATH_KERNEL_ROUNDING_CONTROL_H
#define MATH_KERNEL_ROUNDING_CONTROL_H

#include <cfenv>
#include <cstring>

namespace math_kernel::row {

struct rounding_direction {
    const char* name;
    int macro;  // -1 when the platform's <fenv.h> does not define it
};

inline constexpr rounding_direction rounding_directions[] = {
    {"nearest", FE_TONEAREST},
#ifdef FE_UPWARD
    {"up", FE_UPWARD},
#else
    {"up", -1},
#endif
#ifdef FE_DOWNWARD
    {"down", FE_DOWNWARD},
#else
    {"down", -1},
#endif
#ifdef FE_TOWARDZERO
    {"zero", FE_TOWARDZERO},
#else
    {"zero", -1},
#endif
};

// The direction called `name`, or nullptr.
inline const rounding_direction* find_rounding_direction(const char* name) {
    for (const auto& d : rounding_directions) {
        if (std::strcmp(d.name, name) == 0) return &d;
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
inline const char* describe(direction_outcome outcome) {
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
inline int observed_rounding_direction() {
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
inline direction_outcome try_rounding_direction(const rounding_direction& d) {
    if (d.macro == -1) return direction_outcome::unavailable;
    if (std::fesetround(d.macro) != 0) return direction_outcome::refused;
    if (std::fegetround() != d.macro) return direction_outcome::not_reported;
    if (observed_rounding_direction() != d.macro) return direction_outcome::not_honoured;
    return direction_outcome::set;
}

inline bool set_rounding_direction(const rounding_direction& d) {
    return try_rounding_direction(d) == direction_outcome::set;
}

}  // namespace math_kernel::row

#endif  // MATH_KERNEL_ROUNDING_CONTROL_H
