// SPDX-License-Identifier: MIT
// exp64: e^x with __ieee754_exp, for a person at a terminal or a pipeline.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "command_line.h"
#include "evaluation.h"
#include "input_parser.h"
#include "line_reader.h"
#include "output_buffer.h"
#include "output_format.h"
#include "quoting.h"
#include "reproducibility_stream.h"
#include "ulp_error.h"

namespace {

using namespace exp64;

class evaluator {
public:
    evaluator(const options& o, output_buffer& out)
        : options_(o), out_(out), writer_(out, o.format, o.show_flags, o.show_ulps) {
        writer_.header();
    }

    // Evaluates one argument, or reports why it is not one. `where` is
    // "argument" or "line".
    void process(std::string_view raw, const char* where, std::uint64_t number) {
        const parsed_input in = parse_input(raw);
        if (!in.ok) {
            report(where, number, std::string(in.problem) + ": " + quote_text(raw) + " (at column " +
                                      std::to_string(in.column) + ")");
            return;
        }
        const evaluation e = evaluate(in.value, options_.mode, options_.show_flags);
        result_record record{in.text, in.value, e.result, e.flags, std::nullopt};
        if (options_.show_ulps) record.measured = measure_accuracy(in.value, e.result);
        writer_.write(record);
    }

    void report_overlong(const input_line& line) {
        report("line", line.number,
               "longer than " + std::to_string(line_reader::default_max_line_length) + " bytes (" +
                   std::to_string(line.length) + "): " + quote_text(line.text, line.text.size()) + "...");
    }

    bool any_bad() const { return any_bad_; }

private:
    // Flushes the results so far first, so that on a shared terminal or with
    // 2>&1 the message appears between the lines around the bad one.
    void report(const char* where, std::uint64_t number, const std::string& message) {
        out_.flush();
        std::fprintf(stderr, "exp64: %s %llu: %s\n", where, static_cast<unsigned long long>(number),
                     message.c_str());
        any_bad_ = true;
    }

    const options& options_;
    output_buffer& out_;
    record_writer writer_;
    bool any_bad_ = false;
};

int run(const options& o) {
    if (o.stream_count) {
        scoped_rounding direction(o.mode);
        write_reproducibility_stream(*o.stream_count, STDOUT_FILENO);
        return 0;
    }
    output_buffer out(STDOUT_FILENO);
    evaluator eval(o, out);
    if (!o.arguments.empty()) {
        for (std::size_t i = 0; i < o.arguments.size(); ++i) eval.process(o.arguments[i], "argument", i + 1);
    } else {
        line_reader reader(file_descriptor_source(STDIN_FILENO));
        input_line line;
        while (reader.next(line)) {
            if (line.overlong) {
                eval.report_overlong(line);
            } else {
                eval.process(line.text, "line", line.number);
            }
        }
    }
    out.flush();
    return eval.any_bad() ? 1 : 0;
}

}  // namespace

// Everything exp64 writes to standard output goes through write_all, which
// reports a failed or short write (a closed descriptor, a full device, a pipe
// whose reader is gone with SIGPIPE ignored) as a std::system_error: the
// command then says so on stderr and exits with 2, never 0.
int main(int argc, char** argv) {
    try {
        const command_line_result command = read_command_line(argc, argv);
        if (!command.parsed) {
            std::fputs(command.standard_error.c_str(), stderr);
            write_all(STDOUT_FILENO, command.standard_output.data(), command.standard_output.size());
            return command.exit_status;
        }
        return run(*command.parsed);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "exp64: %s\n", e.what());
        return 2;
    }
}
