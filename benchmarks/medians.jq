# SPDX-License-Identifier: MIT
# Google Benchmark's JSON output as the tab-separated lines medians.awk reads:
#   median <run name> <time counter>   the median aggregate of each run, with
#                                      its per_call, per_op, per_vector or ns/elem counter
#   error <run name> <message>         a run skipped with an error
#   repetitions <n>
# Usage: jq -r -f medians.jq results.json | awk -f medians.awk -f ratios.awk
.benchmarks[]
| (.per_call // .per_op // .per_vector // .["ns/elem"]) as $time
| (if .error_occurred then ["error", .run_name, .error_message] else empty end),
  (if .aggregate_name == "median" and $time != null then ["median", .run_name, $time] else empty end),
  (if .repetitions != null then ["repetitions", .repetitions] else empty end)
| map(tostring)
| join("\t")
