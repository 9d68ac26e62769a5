# The two programs every row of the reproducibility matrix runs, for a given
# exponential library target:
#   exp_stream      the result stream of __ieee754_exp (see result_stream.h)
#   platform_probe  the platform's own binary64 arithmetic on hard operands
# They need nothing but the C++ standard library, so any cross compiler
# builds them. Included by the project's own build and by the row project.
set(MATH_KERNEL_ROW_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(MATH_KERNEL_ROW_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

function(math_kernel_add_row_programs library)
    # They change the rounding direction at run time: the compiler must keep
    # floating-point work where it is, unfused. Single operations cannot be
    # contracted, but say so anyway.
    set(options)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        set(options -frounding-math -ffp-contract=off)
    endif()
    add_executable(exp_stream ${MATH_KERNEL_ROW_DIR}/exp_stream.cpp)
    add_executable(platform_probe ${MATH_KERNEL_ROW_DIR}/platform_probe.cpp ${MATH_KERNEL_ROW_DIR}/probe_evaluation.cpp)
    foreach(program exp_stream platform_probe)
        target_include_directories(${program} PRIVATE ${MATH_KERNEL_ROW_DIR} ${MATH_KERNEL_ROW_ROOT}/verification)
        target_compile_features(${program} PRIVATE cxx_std_20)
        target_compile_options(${program} PRIVATE ${options})
    endforeach()
    target_link_libraries(exp_stream PRIVATE ${library})
endfunction()
