# SPDX-License-Identifier: MIT
# Every package of the project carries the C library's version (VERSION,
# PROJECT_VERSION of the top-level CMakeLists.txt, its one source) and the
# MIT licence of LICENSE: the Python, JavaScript and Rust packages' metadata
# (and npm's lock file) name both, the Go module's Version constant is the
# version (a Go module's licence is its LICENSE file), and their LICENSE
# copies (which their archives carry) are the root file's bytes. The Debian packages take both from the CMake build
# itself (cmake/Packaging.cmake). Fails listing every difference.
# Usage: cmake -DSOURCE_DIR=<repository> -DVERSION=<version> -P check_release_metadata.cmake
cmake_minimum_required(VERSION 3.25)
set(problems "")
macro(problem text)
    string(APPEND problems "\n  ${text}")
endmacro()

# The first `key = "value"` line of a TOML table, into out (empty if none).
function(toml_value out file table key)
    file(READ "${file}" text)
    string(PREPEND text "\n")
    set(value "")
    string(FIND "${text}" "\n[${table}]\n" at)
    if(NOT at EQUAL -1)
        string(SUBSTRING "${text}" ${at} -1 text)
        string(REGEX REPLACE "^\n\\[[^]]*\\]\n" "" text "${text}")
        string(REGEX REPLACE "\n\\[.*" "" text "${text}")  # up to the next table
        if(text MATCHES "(^|\n)${key} *= *\"([^\"]*)\"")
            set(value "${CMAKE_MATCH_2}")
        endif()
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

toml_value(python_version "${SOURCE_DIR}/python/pyproject.toml" project version)
toml_value(python_license "${SOURCE_DIR}/python/pyproject.toml" project license)
toml_value(rust_version "${SOURCE_DIR}/rust/Cargo.toml" package version)
toml_value(rust_license "${SOURCE_DIR}/rust/Cargo.toml" package license)
file(READ "${SOURCE_DIR}/js/package.json" package_json)
string(JSON js_version ERROR_VARIABLE js_error GET "${package_json}" version)
string(JSON js_license ERROR_VARIABLE js_error GET "${package_json}" license)
file(READ "${SOURCE_DIR}/js/package-lock.json" package_lock)
string(JSON lock_version ERROR_VARIABLE js_error GET "${package_lock}" packages "" version)
string(JSON lock_license ERROR_VARIABLE js_error GET "${package_lock}" packages "" license)

function(check_package file version license)
    if(NOT version STREQUAL VERSION)
        problem("${file}: version '${version}', not the C library's ${VERSION}")
    endif()
    if(NOT license STREQUAL "MIT")
        problem("${file}: licence '${license}', not MIT")
    endif()
    set(problems "${problems}" PARENT_SCOPE)
endfunction()
check_package(python/pyproject.toml "${python_version}" "${python_license}")
check_package(rust/Cargo.toml "${rust_version}" "${rust_license}")
check_package(js/package.json "${js_version}" "${js_license}")
check_package(js/package-lock.json "${lock_version}" "${lock_license}")
file(STRINGS "${SOURCE_DIR}/go/doc.go" go_version_line REGEX "^const Version = \"[^\"]*\"$")
string(REGEX REPLACE "^const Version = \"([^\"]*)\"$" "\\1" go_version "${go_version_line}")
check_package(go/doc.go "${go_version}" "MIT")

file(SHA256 "${SOURCE_DIR}/LICENSE" license_digest)
file(STRINGS "${SOURCE_DIR}/LICENSE" license_head LIMIT_COUNT 3)
if(NOT license_head MATCHES "^MIT License;;Copyright \\(c\\) 2026 The math_kernel authors$")
    problem("LICENSE: does not start with 'MIT License' and the authors' copyright line")
endif()
foreach(copy python/LICENSE rust/LICENSE js/LICENSE go/LICENSE)
    if(NOT EXISTS "${SOURCE_DIR}/${copy}")
        problem("${copy}: missing (a copy of LICENSE)")
        continue()
    endif()
    file(SHA256 "${SOURCE_DIR}/${copy}" digest)
    if(NOT digest STREQUAL license_digest)
        problem("${copy}: differs from LICENSE")
    endif()
endforeach()

if(problems)
    message(FATAL_ERROR "the packages' metadata differ from the C library's version ${VERSION} or its licence:${problems}")
endif()
message(STATUS "python, rust, js and go carry version ${VERSION} and the MIT licence of LICENSE")
