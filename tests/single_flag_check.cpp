// SPDX-License-Identifier: MIT
// The checking program of the single-flag test (single_flag.cmake): linked
// with one build of __ieee754_exp, compiled with one consumer flag, it checks
// every directed case (its bits and its flags under round-to-nearest, from
// the MPFR model) and writes the result stream's first entries in each of
// the four rounding directions to <directory>/stream.<direction>, whose
// digests the test compares with the model's (expected_digests.txt).
// This program is compiled with the tests' own options, never with the flag.
// Usage: single_flag_check <directory> <count>
#include <cfenv>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exp_directed_cases.h"
#include "math_kernel.h"
#include "result_stream.h"
#include "rounding_direction.h"
#include "test_support.h"

namespace {

using namespace math_kernel;
using testing::bits_of;
using testing::flag_names;
using testing::from_bits;
using testing::hex;
using testing::raised_flags;
using testing::same_result;

int check_directed_cases() {
    int failures = 0;
    for (const directed::exp_case& c : directed::exp_cases) {
        volatile double x = from_bits(c.argument);
        std::feclearexcept(FE_ALL_EXCEPT);
        const double y = __ieee754_exp(x);
        const unsigned raised = raised_flags();
        if (!same_result(y, from_bits(c.result)) || raised != c.flags) {
            std::fprintf(stderr, "single_flag_check: exp(%s) = %s raising %s; the model: %s raising %s (%s)\n",
                         hex(c.argument).c_str(), hex(bits_of(y)).c_str(), flag_names(raised).c_str(),
                         hex(c.result).c_str(), flag_names(c.flags).c_str(), c.reason);
            ++failures;
        }
    }
    return failures;
}

bool write_stream(const std::string& directory, const verification::rounding_direction& d, std::uint64_t count) {
    std::vector<unsigned char> bytes(count * verification::stream_record_size);
    if (verification::try_rounding_direction(d) != verification::direction_outcome::set) {
        std::fprintf(stderr, "single_flag_check: cannot set the rounding direction '%s'\n", d.name);
        return false;
    }
    verification::fill_result_stream(0, count, bytes.data(), [](double x) { return __ieee754_exp(x); });
    std::fesetround(FE_TONEAREST);
    const std::string path = directory + "/stream." + d.name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "single_flag_check: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t count = 0;
    const char* count_end = argc == 3 ? argv[2] + std::strlen(argv[2]) : nullptr;
    if (argc != 3 || std::from_chars(argv[2], count_end, count).ptr != count_end || count == 0) {
        std::fprintf(stderr, "usage: single_flag_check <directory> <count>\n");
        return 2;
    }
    const int failures = check_directed_cases();
    for (const auto& d : verification::rounding_directions) {
        if (!write_stream(argv[1], d, count)) return 1;
    }
    if (failures != 0) {
        std::fprintf(stderr, "single_flag_check: %d directed cases differ from the model\n", failures);
        return 1;
    }
    return 0;
}
