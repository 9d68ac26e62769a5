# SPDX-License-Identifier: MIT
# The digests the documents quote are the ones the matrix compares with (and
# that the model test derives): each line "<direction> <sha256>" of DIGESTS
# must appear in every document as a table row "| <direction> | `<sha256>` |".
# Usage: cmake -DDIGESTS=<file> "-DDOCUMENTS=<file>;<file>" -P check_documented_digests.cmake
file(STRINGS "${DIGESTS}" lines REGEX "^[a-z]+ [0-9a-f]+$")
list(LENGTH lines count)
if(NOT count EQUAL 4)
    message(FATAL_ERROR "${DIGESTS}: expected 4 digest lines, found ${count}")
endif()
foreach(document IN LISTS DOCUMENTS)
    file(READ "${document}" text)
    foreach(line IN LISTS lines)
        string(REPLACE " " ";" fields "${line}")
        list(GET fields 0 direction)
        list(GET fields 1 digest)
        string(FIND "${text}" "| ${direction} | `${digest}` |" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${document} does not quote the ${direction} digest ${digest} of ${DIGESTS}")
        endif()
    endforeach()
endforeach()
message(STATUS "the documents quote the digests of ${DIGESTS}")
