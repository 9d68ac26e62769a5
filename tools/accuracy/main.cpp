// SPDX-License-Identifier: MIT
// exp_accuracy: measures the error of this library's e^x, of the system
// libm's exp and of SLEEF's Sleef_exp_u10 against MPFR, range by range,
// searches for the library's worst cases, and writes the CSV files behind the
// accuracy report.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "campaign.h"
#include "count_text.h"
#include "measured_functions.h"
#include "progress_bar.h"
#include "report_csv.h"
#include "rounding_direction.h"
#include "worst_case_search.h"

namespace {

using namespace math_kernel::accuracy;

// Turns the command line into campaign and search settings, runs the campaign, then the search,
// and passes both results to the CSV writers. The search comes second because it starts from the
// worst cases the campaign found. Outputs are opened between validating the options and measuring,
// and are filled only when all measuring is done. Failures travel as exceptions: main turns a
// usage_error into exit status 2 and other standard exceptions into 3. Status 1 means the error
// bound was missed, and is returned after the files are in place.
struct usage_error {
    std::string message;
};

// The minimum is inclusive: with a minimum of 1, "1e3" gives 1000, "1" passes and "0" is refused.
// The option name serves only the error text.
std::uint64_t count_option(const std::string& text, const char* option, std::uint64_t minimum) {
    const std::optional<std::uint64_t> value = math_kernel::verification::parse_count(text);
    if (!value) throw usage_error{std::string(option) + ": '" + text + "' is not a whole number (like 1000, 1e9 or 2^20)"};
    if (*value < minimum)
        throw usage_error{std::string(option) + ": '" + text + "' is below the least allowed value " + std::to_string(minimum)};
    return *value;
}

// An output named on the command line. It is opened (as FILE.part) before
// the campaign starts, so that a bad path fails at once, not after hours of
// work, and renamed to FILE once written: an interrupted run leaves the
// previous FILE as it was. Empty or "-" is stdout.
class output_file {
public:
    // If the open fails, the constructor throws and the destructor does not run, so nothing is
    // removed. For stdout both partial_ and file_ stay unset, which is how the other methods
    // recognise it.
    explicit output_file(const std::string& path) : path_(path) {
        if (path.empty() || path == "-") return;
        partial_ = path + ".part";
        file_.open(partial_);
        if (!file_) throw usage_error{"cannot open '" + partial_ + "' for writing"};
    }
    // Removes FILE.part when the run ends before write() has renamed it, including when an
    // exception unwinds the stack. The error_code overload is used because a destructor must not
    // let a filesystem error escape as an exception.
    ~output_file() {
        if (!partial_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(partial_, ignored);
        }
    }
    // A copy would share the .part path, and the first one destroyed would delete the other's
    // file. This also rules out moves, so run() builds the optional outputs in place with emplace.
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    // Good for one call per object: after the rename file_ is closed, so a second call would print
    // to stdout.
    template <class Write>
    void write(Write write_to) {
        std::ostream& out = file_.is_open() ? static_cast<std::ostream&>(file_) : std::cout;
        write_to(out);
        // Flushed before the check, since a buffered write may report a full disk only when the
        // buffer is pushed out.
        out.flush();
        if (!out) throw usage_error{"could not write '" + (partial_.empty() ? std::string("-") : partial_) + "'"};
        if (partial_.empty()) return;
        file_.close();
        std::error_code error;
        // The temporary name differs only by its suffix, so both names are in one directory and
        // the rename needs no copying. Coming last, it replaces FILE only with complete text.
        std::filesystem::rename(partial_, path_, error);
        if (error) throw usage_error{"could not rename '" + partial_ + "' to '" + path_ + "': " + error.message()};
        partial_.clear();
    }

private:
    std::string path_;
    std::string partial_;  // empty for stdout, and once renamed
    std::ofstream file_;
};

// Empty statistics have no argument to show, hence the early return. Output goes to stderr, so a
// summary CSV on stdout stays parseable.
void note_largest(const char* what, const error_statistics& s) {
    if (s.count() == 0) return;
    std::fprintf(stderr, "exp_accuracy: %s: largest math_kernel error %s ulp at x = %s (%s)\n", what,
                 shortest(s.max_error()).c_str(), shortest(std::bit_cast<double>(s.max_argument_bits())).c_str(),
                 hex_bits(s.max_argument_bits()).c_str());
}

// The names --rounding takes, in the order of all_roundings.
std::vector<std::string> rounding_names() {
    // Built from the table, so a direction added to all_roundings passes the option check without
    // an edit here; the --rounding help text lists the names by hand.
    std::vector<std::string> names;
    for (const auto mode : math_kernel::verification::all_roundings)
        names.emplace_back(math_kernel::verification::rounding_name(mode));
    return names;
}

// Returns 0, 1 for a missed bound, or CLI11's own status when parsing ends the run. Bad option
// values and output failures leave as usage_error.
int run(int argc, char** argv) {
    CLI::App app{"Measures the error of __ieee754_exp, the system libm's exp and SLEEF's Sleef_exp_u10 in ulps "
                 "against MPFR's e^x, per range of arguments, and searches for the library's worst cases."};
    // Counts are kept as text because they accept forms like 1e9 and 2^20, which count_option
    // parses later, and because the provenance line quotes them as typed.
    std::string samples_text = "1e6", window_text = "4096", seed_text = "1";
    std::string radius_text = "1024", structured_text = "64";
    std::string slice_text = "0", rounding_text = "nearest";
    double slice_width = search_settings{}.slice_width;
    // hardware_concurrency() may return 0 when the number is unknown; the maximum keeps at least
    // one worker.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::size_t bins = 400;
    unsigned rounds = 3;
    std::size_t worst_rows = 32;
    bool no_search = false;
    std::optional<double> bound;
    std::string output, bins_output, histogram_output, worst_output;

    app.add_option("--samples", samples_text, "random arguments, shared equally by the ranges (1e9, 2^30, ...)")
        ->capture_default_str();
    app.add_option("--seed", seed_text, "seed of the random arguments; the same seed gives the same output")
        ->capture_default_str();
    app.add_option("--threads", threads, "worker threads (default: the hardware's)")
        ->check(CLI::Range(1u, 4096u))
        ->capture_default_str();
    app.add_option("--window", window_text, "encodings on each side of every regime limit and threshold, all measured")
        ->capture_default_str();
    app.add_option("--bins", bins, "bins of x in each plot view")->check(CLI::Range(1, 1000000))->capture_default_str();
    app.add_option("--output,-o", output, "summary CSV (default: stdout)");
    app.add_option("--bins-output", bins_output, "CSV of the largest error per bin of x");
    app.add_option("--histogram-output", histogram_output, "CSV of the error distribution");
    app.add_option("--worst-cases", worst_output, "worst-case data file of the library's routine");
    app.add_option("--worst-case-rows", worst_rows, "largest errors written to the worst-case file, besides the worst of each range")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    app.add_flag("--no-search", no_search, "skip the worst-case search");
    app.add_option("--search-radius", radius_text, "encodings explored on each side of each worst case")->capture_default_str();
    app.add_option("--structured-radius", structured_text, "encodings explored on each side of each (k+1/2)ln2")
        ->capture_default_str();
    app.add_option("--search-rounds", rounds, "rounds of exploring around the newest worst cases")
        ->check(CLI::Range(0, 1000))
        ->capture_default_str();
    app.add_option("--slice-samples", slice_text,
                   "random arguments just above (k+1/2)ln2, r in [-ln2/2, -ln2/2 + --slice-width), for every k")
        ->capture_default_str();
    // The upper limit is ln2: at that width the slice runs from -ln2/2 to +ln2/2, the whole
    // reduction interval.
    app.add_option("--slice-width", slice_width, "width of that slice of r")
        ->check(CLI::Range(0x1p-40, 0.6931471805599453))
        ->capture_default_str();
    app.add_option("--rounding", rounding_text,
                   "rounding direction the functions run under: nearest, upward, downward, toward_zero "
                   "(the error is always against the exact e^x)")
        ->check(CLI::IsMember(rounding_names()))
        ->capture_default_str();
    app.add_option("--max-error", bound, "fail (exit status 1) unless every math_kernel error is below this many ulps");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as a ParseError; exit() prints the text and returns 0
        // for it, nonzero for a real mistake.
        return app.exit(e);
    }

    campaign_settings campaign;
    campaign.samples = count_option(samples_text, "--samples", 0);
    campaign.seed = count_option(seed_text, "--seed", 0);
    campaign.window = count_option(window_text, "--window", 1);
    // The cap keeps later products within 64 bits: at 2^32 each neighbourhood has 2 * 2^32 = 2^33
    // encodings.
    if (campaign.window > (std::uint64_t{1} << 32)) throw usage_error{"--window: '" + window_text + "' is above 2^32"};
    campaign.bins = bins;
    campaign.threads = threads;
    campaign.progress = stderr_is_terminal();

    search_settings search;
    search.radius = count_option(radius_text, "--search-radius", 0);
    search.structured_radius = count_option(structured_text, "--structured-radius", 0);
    // At the cap one window holds 2 * 2^24 + 1 = 33554433 encodings, and the structured round,
    // with up to 2101 values of k, about 7e10, which a 64-bit index still holds.
    if (search.radius > (std::uint64_t{1} << 24) || search.structured_radius > (std::uint64_t{1} << 24))
        throw usage_error{"--search-radius and --structured-radius must be at most 2^24"};
    search.slice_samples = count_option(slice_text, "--slice-samples", 0);
    search.slice_width = slice_width;
    search.seed = campaign.seed;
    try {
        // Sets the direction for calls on every thread, so it must precede run_campaign. Done
        // before the outputs are opened, a refused direction creates no file. The exception is
        // translated so that it ends with status 2, as other bad options do.
        measure_under_rounding(rounding_text);
    } catch (const std::invalid_argument& e) {
        throw usage_error{std::string("--rounding: ") + e.what()};
    }
    search.rounds = rounds;
    search.threads = threads;
    search.progress = campaign.progress;

    // These objects live until run() returns, so an exception during the campaign or the search
    // removes every .part file not yet renamed.
    output_file summary_file(output);
    std::optional<output_file> bins_file, histogram_file, worst_file;
    if (!bins_output.empty()) bins_file.emplace(bins_output);
    if (!histogram_output.empty()) histogram_file.emplace(histogram_output);
    if (!worst_output.empty()) worst_file.emplace(worst_output);

    const auto start = std::chrono::steady_clock::now();
    const campaign_result result = run_campaign(campaign);
    std::optional<search_result> found;
    // Left empty with --no-search; the summary then gets a null pointer and has no search row.
    if (!no_search) found = search_worst_cases(result.library_worst.cases(), search);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Each output is renamed on its own: if a later one fails, those written before it stay in
    // place.
    summary_file.write([&](std::ostream& out) { write_summary(out, result, found ? &*found : nullptr); });
    if (bins_file) bins_file->write([&](std::ostream& out) { write_bins(out, result); });
    if (histogram_file) histogram_file->write([&](std::ostream& out) { write_histogram(out, result); });

    // Every measurement of the library, for the bound and the worst cases.
    error_statistics overall;
    worst_list worst(worst_rows);
    std::vector<found_case> row_worst;
    // Keeps the worst argument of each row apart from the overall list, where a range with small
    // errors would be crowded out by the others.
    const auto take_row = [&](const error_statistics& s) {
        if (s.count() == 0) return;
        overall.merge(s);
        row_worst.push_back({s.max_argument_bits(), s.max_result_bits(), s.max_error()});
    };
    for (const auto& row : result.ranges) take_row(row[library_function]);
    for (const auto& row : result.neighbourhoods) take_row(row[library_function]);
    worst.merge(result.library_worst);
    // An argument may be measured by both campaign and search and so be counted twice in overall.
    // Only its maximum is reported below, which repeats do not change.
    if (found) {
        overall.merge(found->library);
        worst.merge(found->worst);
    }

    if (worst_file) {
        // Sized for both sources, so that adding the row maxima cannot push out any of the largest
        // errors: 32 rows and 10 non-empty ranges or neighbourhoods give room for 42.
        worst_list rows(worst_rows + row_worst.size());
        rows.merge(worst);
        for (const found_case& c : row_worst) rows.add(c);
        // Records the options that determine the worst-case rows. Slice options appear only when
        // slice samples were asked for, and --rounding only when it is not nearest. Thread count,
        // bins and output paths are not recorded.
        std::string provenance = "exp_accuracy --samples " + samples_text + " --seed " + seed_text + " --window " +
                                 window_text;
        provenance += no_search ? std::string(" --no-search")
                                : " --search-radius " + radius_text + " --structured-radius " + structured_text +
                                      " --search-rounds " + std::to_string(rounds) +
                                      (search.slice_samples ? " --slice-samples " + slice_text + " --slice-width " + shortest(slice_width)
                                                           : std::string());
        if (rounding_text != "nearest") provenance += " --rounding " + rounding_text;
        provenance += " --worst-case-rows " + std::to_string(worst_rows);
        worst_file->write([&](std::ostream& out) { write_worst_cases(out, rows.cases(), provenance); });
    }

    // Each neighbourhood has `window` encodings on either side: the default 4096 gives 8192 per
    // neighbourhood.
    const std::uint64_t dense = 2 * campaign.window * result.neighbourhoods.size();
    std::fprintf(stderr, "exp_accuracy: %llu random and %llu neighbouring arguments%s, %u threads, %.1f s\n",
                 static_cast<unsigned long long>(campaign.samples), static_cast<unsigned long long>(dense),
                 found ? (", " + std::to_string(found->library.count()) + " searched").c_str() : "", threads, seconds);
    note_largest("all arguments", overall);

    // Written as a negated "less than" so that a NaN on either side fails too. The bound is
    // strict: an error equal to it fails.
    if (bound && !(overall.max_error() < *bound)) {
        std::fprintf(stderr, "exp_accuracy: FAIL: math_kernel error %s ulp at x = %s (%s) is not below the bound %s\n",
                     shortest(overall.max_error()).c_str(), shortest(std::bit_cast<double>(overall.max_argument_bits())).c_str(),
                     hex_bits(overall.max_argument_bits()).c_str(), shortest(*bound).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// usage_error does not derive from std::exception, so it needs a handler of its own. Catching here
// also guarantees that the stack is unwound and output_file's destructors run, which the language
// does not promise for an uncaught exception.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const usage_error& e) {
        std::fprintf(stderr, "exp_accuracy: %s\n", e.message.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exp_accuracy: %s\n", e.what());
        return 3;
    }
}
