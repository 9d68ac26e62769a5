# SPDX-License-Identifier: MIT
# Builds the routine freestanding and links it into a program that has no C
# library, libgcc or C++ runtime (freestanding_start.cpp), then runs it.
# Linking fails if the routine needs anything from those libraries.
# Usage: cmake -DCOMPILER=<c++> -DSOURCE_DIR=<top> -DWORK_DIR=<dir> "-DFLAGS=<library options>" -P check_freestanding.cmake
set(common -std=c++20 -O2 -ffreestanding -fno-exceptions -fno-rtti -fno-stack-protector
    -fno-asynchronous-unwind-tables -fno-pie "-I${SOURCE_DIR}/include")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${out}${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

run("compiling e_exp.cpp freestanding"
    "${COMPILER}" ${common} ${FLAGS} -c "${SOURCE_DIR}/src/e_exp.cpp" -o "${WORK_DIR}/e_exp.o")
run("compiling the entry point"
    "${COMPILER}" ${common} -c "${SOURCE_DIR}/tests/freestanding_start.cpp" -o "${WORK_DIR}/start.o")
run("linking without any library"
    "${COMPILER}" -nostdlib -static -no-pie "${WORK_DIR}/start.o" "${WORK_DIR}/e_exp.o" -o "${WORK_DIR}/freestanding_exp")
run("running the program" "${WORK_DIR}/freestanding_exp")
message(STATUS "${output}")
