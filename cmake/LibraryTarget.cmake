# SPDX-License-Identifier: MIT
# What the project's libraries share: the public include directory, C++20,
# hidden symbols except the exported C function, the shared library's
# version and SONAME, the export/import macro for Windows DLLs
# (<PREFIX>_SHARED for users, <PREFIX>_BUILDING inside), and the
# floating-point options unless MATH_KERNEL_FP_FLAGS is off.
#
#   math_kernel_library_target(<target> <MACRO_PREFIX>)

function(math_kernel_library_target target macro_prefix)
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
        $<INSTALL_INTERFACE:include>)
    target_compile_features(${target} PRIVATE cxx_std_20)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR})
    if(BUILD_SHARED_LIBS)
        target_compile_definitions(${target} PUBLIC ${macro_prefix}_SHARED PRIVATE ${macro_prefix}_BUILDING)
    endif()
    if(MATH_KERNEL_FP_FLAGS)
        math_kernel_apply_fp_discipline(${target})
    endif()
endfunction()
