# SPDX-License-Identifier: MIT
# wasm32 without any C library: Clang's wasm32 target, linked by wasm-ld, for
# code that needs nothing but the compiler (the routine and the matrix row's
# module, reproducibility/wasm/). No WASI, no Emscripten: the module imports
# nothing and its host only moves bytes.
#
#   cmake -S reproducibility/row -B build/matrix/wasm32 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/toolchains/wasm32.cmake
#
# Needs clang, lld (wasm-ld) and llvm-ar. Executables cannot be linked
# without an entry point, so CMake's compiler checks build static libraries.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

if(NOT CMAKE_CXX_COMPILER)
    set(CMAKE_CXX_COMPILER clang++)
endif()
set(CMAKE_CXX_COMPILER_TARGET wasm32)

# GNU ar writes no symbol index for wasm objects, and wasm-ld refuses an
# archive without one: the archiver must be LLVM's.
find_program(WASM32_LLVM_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(WASM32_LLVM_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
set(CMAKE_AR "${WASM32_LLVM_AR}")
set(CMAKE_RANLIB "${WASM32_LLVM_RANLIB}")
# Clang runs wasm-ld by that name; finding it here turns a missing lld into a
# configure error instead of a link error.
find_program(WASM32_WASM_LD NAMES wasm-ld wasm-ld-14 REQUIRED)

# The C++ headers. Clang's wasm32 target searches only its own resource
# directory (stddef.h, stdint.h, float.h and the like, which work
# freestanding), so a C library header such as stdio.h is not found at all:
# code that would need one fails to compile instead of linking to something.
#
# The C++ standard headers are the host's libstdc++ ones, which clang
# already depends on in Debian. The ones this code uses (<bit>, <cstdint>,
# <cstddef>, <cfloat>, <limits>, <array>, <type_traits>) are templates and
# constants that include nothing but each other and those compiler headers.
# The one exception is their configuration header, c++config.h, which
# includes bits/os_defines.h, written for glibc, and, through it, glibc's
# <features.h>; _GLIBCXX_OS_DEFINES is that file's include guard, and
# defining it skips it. What it would define (gets, thread ids, the old
# isinf/isnan) concerns no header used here. Debian's libc++ for wasm32
# (libc++-14-dev-wasm32) is built for WASI and depends on wasi-libc, whose C
# headers its own wrap; this build is to need no C library at all, and its
# headers come with clang already.
if(NOT WASM32_LIBSTDCXX_INCLUDE_DIRS)
    file(GLOB versions LIST_DIRECTORIES true RELATIVE /usr/include/c++ /usr/include/c++/*)
    list(SORT versions COMPARE NATURAL ORDER DESCENDING)
    foreach(version IN LISTS versions)
        file(GLOB config_headers /usr/include/*/c++/${version}/bits/c++config.h)
        if(EXISTS /usr/include/c++/${version}/bit AND config_headers)
            list(GET config_headers 0 config_header)
            get_filename_component(config_dir "${config_header}" DIRECTORY)
            get_filename_component(config_dir "${config_dir}" DIRECTORY)
            set(WASM32_LIBSTDCXX_INCLUDE_DIRS /usr/include/c++/${version} ${config_dir}
                CACHE STRING "libstdc++ header directories for the freestanding wasm32 build")
            break()
        endif()
    endforeach()
    if(NOT WASM32_LIBSTDCXX_INCLUDE_DIRS)
        message(FATAL_ERROR "wasm32 toolchain: no libstdc++ headers with <bit> under /usr/include/c++ "
                            "(Debian: libstdc++-12-dev); set WASM32_LIBSTDCXX_INCLUDE_DIRS")
    endif()
endif()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${WASM32_LIBSTDCXX_INCLUDE_DIRS})

# Options every translation unit and link needs. They are directory options
# rather than CMAKE_CXX_FLAGS_INIT because a row passes its own
# CMAKE_CXX_FLAGS, which replaces the _INIT value instead of adding to it.
# -ffreestanding also implies -fno-builtin, so the compiler does not turn
# loops into calls to memset or memcpy, which nothing here provides.
#
# The library's -frounding-math and -ftrapping-math and its FENV_ACCESS pragma
# draw warnings that Clang does not support them on this target and ignores
# them. That is right for WebAssembly, which has neither rounding directions
# nor exception flags: every operation rounds to nearest, as Clang assumes.
add_compile_options(-ffreestanding -fno-exceptions -fno-rtti -D_GLIBCXX_OS_DEFINES)
add_link_options(-nostdlib)
