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

// True when the platform both accepts the direction and reports it back.
// Whether its arithmetic then honours it is for the probe to find out.
inline bool set_rounding_direction(const rounding_direction& d) {
    return d.macro != -1 && std::fesetround(d.macro) == 0 && std::fegetround() == d.macro;
}

}  // namespace math_kernel::row

#endif  // MATH_KERNEL_ROUNDING_CONTROL_H
