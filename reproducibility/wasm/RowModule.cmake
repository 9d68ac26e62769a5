# SPDX-License-Identifier: MIT
# The wasm32 row: instead of the two hosted programs, one WebAssembly module
# (row_module.wasm) that computes what they compute, run by run_row.mjs with
# Node. Used by the row project when the toolchain is cmake/toolchains/wasm32.cmake.
set(MATH_KERNEL_ROW_WASM_DIR ${CMAKE_CURRENT_LIST_DIR})

function(math_kernel_add_row_module library)
    add_executable(row_module ${MATH_KERNEL_ROW_WASM_DIR}/row_module.cpp ${MATH_KERNEL_ROW_DIR}/probe_evaluation.cpp)
    set_target_properties(row_module PROPERTIES SUFFIX .wasm)
    target_include_directories(row_module PRIVATE ${MATH_KERNEL_ROW_DIR} ${MATH_KERNEL_ROW_ROOT}/verification)
    target_compile_features(row_module PRIVATE cxx_std_20)
    # WebAssembly rounds to nearest and has no rounding control, so unlike
    # the hosted programs the probe needs no -frounding-math (Clang ignores it
    # here anyway). Without a fused multiply-add instruction there is nothing
    # to contract into; say so all the same.
    target_compile_options(row_module PRIVATE -ffp-contract=off)
    # A library, not a program: no entry point, only the functions marked
    # export_name. The stack goes first, below the data, so that overflowing
    # it traps instead of overwriting the buffers.
    target_link_options(row_module PRIVATE -Wl,--no-entry -Wl,--stack-first)
    target_link_libraries(row_module PRIVATE ${library})
    # How the matrix's tests run each program: Node runs the module as it.
    file(WRITE ${CMAKE_BINARY_DIR}/row_runner.cmake "")
    foreach(program exp_stream platform_probe)
        file(APPEND ${CMAKE_BINARY_DIR}/row_runner.cmake "set(ROW_RUN_${program} \"node;\
${MATH_KERNEL_ROW_WASM_DIR}/run_row.mjs;${CMAKE_BINARY_DIR}/row_module.wasm;${program}\")\n")
    endforeach()
endfunction()
