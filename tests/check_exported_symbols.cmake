# SPDX-License-Identifier: MIT
# Fails unless the library defines exactly one global symbol: SYMBOL, by
# default __ieee754_exp.
# Usage: cmake -DNM=<nm> -DLIBRARY=<path> -DSHARED=<ON|OFF> [-DSYMBOL=<name>] -P check_exported_symbols.cmake
if(NOT DEFINED SYMBOL)
    set(SYMBOL __ieee754_exp)
endif()
if(SHARED)
    set(nm_args -D --defined-only)
else()
    set(nm_args -g --defined-only)
endif()
execute_process(COMMAND "${NM}" ${nm_args} "${LIBRARY}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(symbols "")
foreach(line IN LISTS lines)
    # "<address> <type> <name>"; object headers of an archive ("x.o:") and blank lines are skipped.
    if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
        list(APPEND symbols "${CMAKE_MATCH_1}")
    endif()
endforeach()
if(NOT symbols STREQUAL "${SYMBOL}")
    message(FATAL_ERROR "expected exactly one exported symbol, ${SYMBOL}; ${LIBRARY} exports: ${symbols}")
endif()
message(STATUS "${LIBRARY} exports exactly ${SYMBOL}")
