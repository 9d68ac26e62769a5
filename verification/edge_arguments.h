// Arguments at the edges of the exponential's regimes: zeros, the smallest
// subnormal, the tiny-argument limit, both reduction limits with the low word
// at its extremes, the k = -1021/-1022 switch, subnormal results, both
// thresholds and their neighbours, infinities and NaNs.
#ifndef MATH_KERNEL_EDGE_ARGUMENTS_H
#define MATH_KERNEL_EDGE_ARGUMENTS_H

#include <cstdint>

namespace math_kernel::verification {

inline constexpr std::uint64_t edge_arguments[] = {
    0x0000000000000000, 0x8000000000000000, 0x0000000000000001, 0x3E20000000000000, 0xBE20000000000000,
    0x3E30000000000000, 0x3FD0000000000000, 0x3FD62E42FFFFFFFF, 0x3FD62E4300000000, 0x3FF0000000000000,
    0xBFF0000000000000, 0x3FF0A2B1FFFFFFFF, 0x3FF0A2B200000000, 0x4000000000000000, 0x4059000000000000,
    0x40862E42FEFA39EF, 0x40862E42FEFA39F0, 0xC086200000000000, 0xC086231EB851EB85, 0xC086280000000000,
    0xC086800000000000, 0xC0874910D52D3051, 0xC0874910D52D3052, 0x7FF0000000000000, 0xFFF0000000000000,
    0x7FF8000000000000, 0x7FF0000000000001, 0x7FEFFFFFFFFFFFFF, 0xFFEFFFFFFFFFFFFF,
};

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_EDGE_ARGUMENTS_H
