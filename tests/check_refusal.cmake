# SPDX-License-Identifier: MIT
# Compiles the routine with flags under which its bits cannot be guaranteed,
# and passes only if compilation stops with the library's own explanation.
# Usage: cmake -DCOMPILER=<c++> -DSOURCE=<e_exp.cpp> "-DINCLUDE=<dir|dir...>" "-DFLAGS=<f;...>" -DEXPECT=<regex> -P check_refusal.cmake
string(REPLACE "|" ";" include_dirs "${INCLUDE}")
list(TRANSFORM include_dirs PREPEND "-I" OUTPUT_VARIABLE include_options)
execute_process(COMMAND "${COMPILER}" -std=c++20 -fsyntax-only ${FLAGS} ${include_options} "${SOURCE}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
    message(FATAL_ERROR "compiling with ${FLAGS} succeeded; it must be refused")
endif()
if(NOT err MATCHES "${EXPECT}")
    message(FATAL_ERROR "compiling with ${FLAGS} failed, but not with the expected message '${EXPECT}':\n${err}")
endif()
message(STATUS "refused as expected: ${FLAGS}")
