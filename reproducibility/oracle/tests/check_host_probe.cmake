# SPDX-License-Identifier: MIT
# This host's own binary64 arithmetic is IEEE in one rounding direction:
# every case of platform_probe agrees with MPFR.
# Usage: cmake -DPROBE=<platform_probe> -DORACLE=<repro_oracle> -DROUND=<direction> -P check_host_probe.cmake
execute_process(COMMAND "${PROBE}" --round ${ROUND}
                COMMAND "${ORACLE}" check-probe --round ${ROUND}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULTS_VARIABLE statuses)
if(NOT statuses STREQUAL "0;0")
    message(FATAL_ERROR "platform_probe | repro_oracle check-probe --round ${ROUND}: exit statuses ${statuses}\n${out}${err}")
endif()
# Every case was checked, not only some of them.
if(NOT out MATCHES "probe: 16384 operations, 0 wrong\n$")
    message(FATAL_ERROR "unexpected summary:\n${out}${err}")
endif()
message(STATUS "${out}")
