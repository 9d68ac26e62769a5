# SPDX-License-Identifier: MIT
# math_kernel_batch: e^x over arrays with SIMD, bit-identical to the scalar
# routine (include/math_kernel_batch.h). A separate library: it links the
# scalar one, never the other way round, and it needs Highway (Debian's
# libhwy-dev), which the scalar library does not.

option(MATH_KERNEL_BUILD_BATCH "Build the SIMD batch library (needs Highway)" ${PROJECT_IS_TOP_LEVEL})
if(NOT MATH_KERNEL_BUILD_BATCH)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "math_kernel_batch needs GCC or Clang. Configure with -DMATH_KERNEL_BUILD_BATCH=OFF to build the scalar library only.")
endif()
find_package(hwy 1.0 QUIET CONFIG)
math_kernel_require("Highway 1.0 or newer" FOUND hwy_FOUND FOR "the batch library (math_kernel_batch)"
    DEBIAN libhwy-dev WITHOUT -DMATH_KERNEL_BUILD_BATCH=OFF)

add_library(math_kernel_batch src/batch/exp_batch.cpp)
add_library(math_kernel::batch ALIAS math_kernel_batch)
math_kernel_library_target(math_kernel_batch MATH_KERNEL_BATCH)
target_include_directories(math_kernel_batch PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(math_kernel_batch PUBLIC math_kernel PRIVATE hwy::hwy)
