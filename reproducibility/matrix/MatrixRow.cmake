# SPDX-License-Identifier: MIT
# Registers the reproducibility matrix's rows as CTest tests. Each row gets
#   <row>.build              configure and build reproducibility/row for it
#                            (the fixture the others need)
#   <row>.probe.<direction>  the platform's arithmetic, in each of the four
#                            directions: IEEE-correct where the row says the
#                            platform offers the direction, refused (with the
#                            platform's reason) where it says it does not
#   <row>.digest.<direction> the result stream's digest, in each direction
#                            the platform offers
# labelled "matrix", "row:<row>" and "platform:<platform>". The programs run
# under the toolchain file's CMAKE_CROSSCOMPILING_EMULATOR, which the row's
# build records (reproducibility/row/RowPrograms.cmake). check_row.cmake
# performs each check; scripts/matrix runs them and prints the table.
set(MATRIX_DIRECTIONS nearest up down zero)
set(MATRIX_COUNT 1000000 CACHE STRING "Arguments of the result stream each row is compared by")
set(MATRIX_ROOT ${CMAKE_CURRENT_LIST_DIR}/../..)
cmake_path(ABSOLUTE_PATH MATRIX_ROOT NORMALIZE)

# The documented digests, when the stream has the documented length.
file(STRINGS ${MATRIX_ROOT}/reproducibility/expected_digests.txt digest_lines REGEX "^[a-z]+ [0-9a-f]+$")
foreach(line IN LISTS digest_lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 direction)
    list(GET fields 1 digest)
    set(MATRIX_EXPECTED_${direction} "")
    if(MATRIX_COUNT EQUAL 1000000)
        set(MATRIX_EXPECTED_${direction} ${digest})
    endif()
endforeach()

# The rows in their order, for the table: name|platform|build|flags|directions|kind,
# where kind is "programs" (matrix_row) or "command" (matrix_command_row).
set_property(GLOBAL PROPERTY MATRIX_ROWS "")
function(matrix_record_row name platform build flags directions kind)
    list(JOIN directions "," directions)
    set_property(GLOBAL APPEND PROPERTY MATRIX_ROWS "${name}|${platform}|${build}|${flags}|${directions}|${kind}")
endfunction()

function(matrix_labels name platform out)
    string(REGEX REPLACE "[ (),]+" "-" platform_label "${platform}")
    string(REGEX REPLACE "-$" "" platform_label "${platform_label}")
    set(${out} "matrix;row:${name};platform:${platform_label}" PARENT_SCOPE)
endfunction()

# matrix_row(<name> PLATFORM <text> FLAGS <flags> [TOOLCHAIN <file in cmake/toolchains>]
#            [COMPILER <c++>] [VENDORED] [DIRECTIONS <the ones the platform offers>...]
#            [FAULTS <probe operations the platform is known to get wrong>...]
#            [EXPECT_REFUSAL <regex of the compiler error>])
#   VENDORED        compile src/e_exp.cpp with FLAGS only, as a consumer who vendors it
#   DIRECTIONS      default: all four
#   FAULTS          the wrong operations (add, sub, ...) that the probe may find and
#                   that differences in the stream may be traced to; the row then
#                   passes as explained instead of failing
#   EXPECT_REFUSAL  the build must fail with the source's own #error
function(matrix_row name)
    cmake_parse_arguments(PARSE_ARGV 1 row "VENDORED" "PLATFORM;FLAGS;TOOLCHAIN;COMPILER;EXPECT_REFUSAL"
                          "DIRECTIONS;FAULTS")
    if(NOT row_DIRECTIONS)
        set(row_DIRECTIONS ${MATRIX_DIRECTIONS})
    endif()
    set(dir ${CMAKE_BINARY_DIR}/rows/${name})
    set(toolchain "")
    set(processor ${CMAKE_HOST_SYSTEM_PROCESSOR})
    if(row_TOOLCHAIN)
        set(toolchain ${MATRIX_ROOT}/cmake/toolchains/${row_TOOLCHAIN}.cmake)
        if(NOT EXISTS ${toolchain})
            message(FATAL_ERROR "matrix row ${name}: no toolchain file ${toolchain}")
        endif()
        set(processor ${row_TOOLCHAIN})
    endif()
    set(vendored OFF)
    set(build library)
    if(row_VENDORED)
        set(vendored ON)
        set(build vendored)
    endif()
    matrix_record_row(${name} "${row_PLATFORM}" ${build} "${row_FLAGS}" "${row_DIRECTIONS}" programs)
    matrix_labels(${name} "${row_PLATFORM}" labels)

    # Lists travel as words joined by commas: CMake would split them into arguments.
    list(JOIN row_FAULTS "," faults)
    set(common -DROW=${name} -DROW_DIR=${dir} -DPROCESSOR=${processor} -DORACLE=$<TARGET_FILE:repro_oracle>
               -DFAULTS=${faults})
    set(script -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_row.cmake)
    add_test(NAME ${name}.build COMMAND ${CMAKE_COMMAND} ${common} -DCHECK=build -DSOURCE_DIR=${MATRIX_ROOT}
             -DTOOLCHAIN=${toolchain} -DCOMPILER=${row_COMPILER} "-DFLAGS=${row_FLAGS}" -DVENDORED=${vendored}
             "-DEXPECT_REFUSAL=${row_EXPECT_REFUSAL}" ${script})
    set_tests_properties(${name}.build PROPERTIES LABELS "${labels}" FIXTURES_SETUP ${name})
    if(row_EXPECT_REFUSAL)
        return()
    endif()
    foreach(direction IN LISTS MATRIX_DIRECTIONS)
        set(offered OFF)
        if(direction IN_LIST row_DIRECTIONS)
            set(offered ON)
        endif()
        add_test(NAME ${name}.probe.${direction} COMMAND ${CMAKE_COMMAND} ${common} -DCHECK=probe
                 -DDIRECTION=${direction} -DOFFERED=${offered} ${script})
        set_tests_properties(${name}.probe.${direction} PROPERTIES LABELS "${labels}" FIXTURES_REQUIRED ${name})
        if(offered)
            add_test(NAME ${name}.digest.${direction} COMMAND ${CMAKE_COMMAND} ${common} -DCHECK=digest
                     -DDIRECTION=${direction} -DCOUNT=${MATRIX_COUNT} -DEXPECTED=${MATRIX_EXPECTED_${direction}} ${script})
            set_tests_properties(${name}.digest.${direction} PROPERTIES LABELS "${labels}" FIXTURES_REQUIRED ${name})
        endif()
    endforeach()
endfunction()

# matrix_command_row(<name> PLATFORM <text> BUILD <text> [FLAGS <text>]
#                    DIRECTIONS <directions>... COMMAND <command>...)
# A row of another kind: COMMAND, run with "--round <direction>" appended,
# prints the SHA-256 of the result stream of the documented length as the
# first word of its output (as sha256sum does). Gives one test
# <name>.digest.<direction> per direction, labelled as the other rows. As in
# any CMake command line, no word of COMMAND can hold a semicolon. Example:
#   matrix_command_row(node-js PLATFORM "Node" BUILD "JavaScript port" DIRECTIONS nearest
#       COMMAND node <a script that prints the digest for --round D>)
function(matrix_command_row name)
    cmake_parse_arguments(PARSE_ARGV 1 row "" "PLATFORM;BUILD;FLAGS" "DIRECTIONS;COMMAND")
    set(dir ${CMAKE_BINARY_DIR}/rows/${name})
    file(MAKE_DIRECTORY ${dir})
    matrix_record_row(${name} "${row_PLATFORM}" "${row_BUILD}" "${row_FLAGS}" "${row_DIRECTIONS}" command)
    matrix_labels(${name} "${row_PLATFORM}" labels)
    # The command's words travel joined by the ASCII unit separator, which no
    # word holds: CMake would split a list into arguments.
    string(ASCII 31 separator)
    list(JOIN row_COMMAND "${separator}" command)
    foreach(direction IN LISTS row_DIRECTIONS)
        add_test(NAME ${name}.digest.${direction} COMMAND ${CMAKE_COMMAND} -DROW=${name} -DROW_DIR=${dir}
                 -DCHECK=command -DDIRECTION=${direction} -DEXPECTED=${MATRIX_EXPECTED_${direction}}
                 "-DCOMMAND=${command}" -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_row.cmake)
        set_tests_properties(${name}.digest.${direction} PROPERTIES LABELS "${labels}")
    endforeach()
endfunction()
