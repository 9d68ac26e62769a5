# SPDX-License-Identifier: MIT
# exp64's manual page after `cmake --install --component tools`: it is where
# man looks for it, mandoc finds nothing to warn about, and its OPTIONS
# describe every option that `exp64 --help` lists.
# Usage: cmake -DMANDOC=<mandoc> -DEXP64=<exp64> -DBUILD_DIR=<build tree> -DWORK_DIR=<dir>
#              -DMANDIR=<share/man> -P check_manual_page.cmake
if(NOT MANDOC)
    message(FATAL_ERROR "mandoc is not installed (scripts/install-deps installs it): the manual page cannot be checked")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component tools --prefix "${WORK_DIR}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install --component tools failed: ${errors}")
endif()
set(page "${WORK_DIR}/${MANDIR}/man1/exp64.1")
if(NOT EXISTS "${page}")
    message(FATAL_ERROR "the tools component installs no ${MANDIR}/man1/exp64.1")
endif()

execute_process(COMMAND ${MANDOC} -T lint -W warning "${page}"
    RESULT_VARIABLE status OUTPUT_VARIABLE lint ERROR_VARIABLE lint_errors)
if(NOT status EQUAL 0 OR NOT lint STREQUAL "" OR NOT lint_errors STREQUAL "")
    message(FATAL_ERROR "mandoc -T lint -W warning exp64.1:\n${lint}${lint_errors}")
endif()
execute_process(COMMAND ${MANDOC} -T ascii "${page}" RESULT_VARIABLE status OUTPUT_VARIABLE text)
# Bold and underline in mandoc's ASCII output overstrike each character
# (c, backspace, c; _, backspace, c).
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
if(NOT status EQUAL 0 OR NOT text MATCHES "EXIT STATUS" OR NOT text MATCHES "EXAMPLES")
    message(FATAL_ERROR "mandoc -T ascii exp64.1 did not render the page:\n${text}")
endif()

execute_process(COMMAND ${EXP64} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exp64 --help failed")
endif()
string(REGEX MATCHALL "--[a-z]+" options "${help}")
list(REMOVE_DUPLICATES options)
list(LENGTH options count)
if(count LESS 5)
    message(FATAL_ERROR "exp64 --help lists only '${options}'")
endif()
# Each option is an item of its own in the OPTIONS section: a line that
# starts with it, at the items' indentation.
string(FIND "${text}" "\nOPTIONS\n" options_start)
string(FIND "${text}" "\nEXIT STATUS\n" options_end)
if(options_start EQUAL -1 OR options_end LESS options_start)
    message(FATAL_ERROR "the manual page has no OPTIONS section before EXIT STATUS")
endif()
math(EXPR length "${options_end} - ${options_start}")
string(SUBSTRING "${text}" ${options_start} ${length} options_section)
foreach(option IN LISTS options)
    if(NOT options_section MATCHES "\n     (-[a-z], )?${option}[ \n]")
        message(FATAL_ERROR "the manual page's OPTIONS do not describe ${option}, which exp64 --help lists")
    endif()
endforeach()
message(STATUS "exp64.1 installed, lint-free, and describes ${options}")
