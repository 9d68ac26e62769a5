# SPDX-License-Identifier: MIT
# Runs repro_oracle check-probe on a fixture and checks its exit status and
# its whole output, stdout then stderr, with its lines joined by " / ".
# Usage: cmake -DORACLE=<repro_oracle> -DROUND=<direction> -DFIXTURE=<file> -DSTATUS=<n>
#              -DEXPECT=<regular expression> -P check_probe_fixture.cmake
execute_process(COMMAND "${ORACLE}" check-probe --round ${ROUND} "${FIXTURE}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}:\n${out}${err}")
endif()
string(REPLACE "\n" " / " output "${out}${err}")
if(NOT output MATCHES "${EXPECT}")
    message(FATAL_ERROR "the output does not match '${EXPECT}':\n${out}${err}")
endif()
message(STATUS "${out}${err}")
