# SPDX-License-Identifier: MIT
# The headers behind include/math_kernel.hpp: the operation sequence and what
# it includes. Their home is src/, beside the routine that runs the same
# sequence; users see them as <math_kernel/detail/...>, installed with the dev
# component (Install.cmake) and, for add_subdirectory and the build tree,
# copied below the build directory. configure_file re-runs CMake when a source
# changes, so the copies are always the sources' bytes.
set(MATH_KERNEL_DETAIL_HEADERS
    "${PROJECT_SOURCE_DIR}/src/exp_sequence.h"
    "${PROJECT_SOURCE_DIR}/src/exp_constants.h"
    "${PROJECT_SOURCE_DIR}/src/sign_table.h"
    "${PROJECT_SOURCE_DIR}/src/word_access.h")
foreach(header IN LISTS MATH_KERNEL_DETAIL_HEADERS)
    get_filename_component(name "${header}" NAME)
    configure_file("${header}" "${PROJECT_BINARY_DIR}/include/math_kernel/detail/${name}" COPYONLY)
endforeach()
target_include_directories(math_kernel PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
