// The lines exp64 writes for each argument: the argument as given, its value,
// e^x as the shortest decimal that reads back to the same bits, and both
// encodings, as plain text, CSV or JSON Lines.
#ifndef EXP64_OUTPUT_FORMAT_H
#define EXP64_OUTPUT_FORMAT_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "output_buffer.h"
#include "ulp_error.h"

namespace exp64 {

enum class output_format { text, csv, json };

struct result_record {
    std::string_view input;  // the argument's text, as the user wrote it
    double x;
    double y;
    unsigned flags;              // ieee_flag bits, shown when the writer shows flags
    std::optional<accuracy> measured;  // shown when the writer shows the error
};

class record_writer {
public:
    record_writer(output_buffer& out, output_format format, bool show_flags, bool show_ulps);

    void header();  // the CSV column names; nothing for the other formats
    void write(const result_record& record);

private:
    void number(double v);  // shortest round-trip decimal
    void json_number(double v);
    void integer(std::uint64_t v);
    void encoding(double v);  // 0x and 16 upper-case hex digits
    void flags(unsigned raised);  // "inexact|underflow", or "none"
    void json_string(std::string_view s);
    void csv_field(std::string_view s);

    output_buffer& out_;
    output_format format_;
    bool show_flags_;
    bool show_ulps_;
};

}  // namespace exp64

#endif  // EXP64_OUTPUT_FORMAT_H
