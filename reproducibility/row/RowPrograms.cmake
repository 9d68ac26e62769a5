# SPDX-License-Identifier: MIT
# The two programs every row of the reproducibility matrix runs, for a given
# exponential library target:
#   exp_stream      the result stream of __ieee754_exp (see result_stream.h)
#   platform_probe  the platform's own binary64 arithmetic on hard operands
# They need nothing but the C++ standard library, so any cross compiler
# builds them. Included by the project's own build and by the row project.
set(MATH_KERNEL_ROW_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(MATH_KERNEL_ROW_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

include(${MATH_KERNEL_ROW_ROOT}/cmake/FloatingPointDiscipline.cmake)
include(${MATH_KERNEL_ROW_ROOT}/cmake/DirectedCases.cmake)

function(math_kernel_add_row_programs library)
    add_executable(exp_stream ${MATH_KERNEL_ROW_DIR}/exp_stream.cpp)
    add_executable(platform_probe ${MATH_KERNEL_ROW_DIR}/platform_probe.cpp ${MATH_KERNEL_ROW_DIR}/probe_evaluation.cpp)
    foreach(program exp_stream platform_probe)
        target_include_directories(${program} PRIVATE ${MATH_KERNEL_ROW_DIR} ${MATH_KERNEL_ROW_ROOT}/verification)
        target_compile_features(${program} PRIVATE cxx_std_20)
        # They change the rounding direction at run time, and the probe must
        # measure the arithmetic the library itself uses: the same options
        # as the library's own build (on 32-bit x86 that means SSE2), in
        # every row, whatever the row does to the library.
        math_kernel_apply_fp_discipline(${program})
    endforeach()
    target_link_libraries(exp_stream PRIVATE ${library})
    # How to run each program, for the matrix's tests: under the toolchain's
    # emulator, or directly in a native build.
    file(WRITE ${CMAKE_BINARY_DIR}/row_runner.cmake "")
    foreach(program exp_stream platform_probe)
        file(APPEND ${CMAKE_BINARY_DIR}/row_runner.cmake
             "set(ROW_RUN_${program} \"${CMAKE_CROSSCOMPILING_EMULATOR};${CMAKE_BINARY_DIR}/${program}\")\n")
    endforeach()
endfunction()

# batch_identity: the batch library against the scalar routine, bit for bit,
# on every instruction set the batch library was compiled for that the CPU
# runs (batch_identity.cpp). Needs the batch library and Highway's headers
# and runtime library, for the dispatch it forces.
function(math_kernel_add_batch_identity batch_library)
    add_executable(batch_identity ${MATH_KERNEL_ROW_DIR}/batch_identity.cpp)
    # src/ for batch/batch_targets.h, the library's set of instruction sets.
    target_include_directories(batch_identity PRIVATE
        ${MATH_KERNEL_ROW_DIR} ${MATH_KERNEL_ROW_ROOT}/verification ${MATH_KERNEL_ROW_ROOT}/src)
    target_compile_features(batch_identity PRIVATE cxx_std_20)
    math_kernel_apply_fp_discipline(batch_identity)
    math_kernel_use_directed_cases(batch_identity PRIVATE)
    target_link_libraries(batch_identity PRIVATE ${batch_library} hwy::hwy)
endfunction()
