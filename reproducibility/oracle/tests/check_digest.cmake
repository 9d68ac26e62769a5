# SPDX-License-Identifier: MIT
# The expected digest of one rounding direction is the model's: hashes the
# first 10^6 entries of repro_oracle's stream and compares with the line of
# expected_digests.txt.
# Usage: cmake -DORACLE=<repro_oracle> -DROUND=<direction> -DDIGESTS=<expected_digests.txt> -DWORK_DIR=<dir> -P check_digest.cmake
file(MAKE_DIRECTORY "${WORK_DIR}")
set(stream "${WORK_DIR}/model_${ROUND}.bin")
execute_process(COMMAND "${ORACLE}" stream --round ${ROUND} --count 1000000
    OUTPUT_FILE "${stream}" ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "repro_oracle stream --round ${ROUND} failed (${status}): ${err}")
endif()
file(SIZE "${stream}" size)
if(NOT size EQUAL 8000000)
    message(FATAL_ERROR "the model's stream is ${size} bytes, not 8000000")
endif()
file(SHA256 "${stream}" actual)
file(REMOVE "${stream}")

file(STRINGS "${DIGESTS}" lines REGEX "^${ROUND} ")
list(LENGTH lines found)
if(NOT found EQUAL 1)
    message(FATAL_ERROR "${DIGESTS} has ${found} lines for '${ROUND}', not one")
endif()
string(REGEX REPLACE "^${ROUND} +" "" expected "${lines}")
string(STRIP "${expected}" expected)
if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${ROUND}: the model's stream hashes to ${actual}, ${DIGESTS} says ${expected}")
endif()
message(STATUS "${ROUND}: ${actual}")
