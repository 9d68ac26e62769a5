# SPDX-License-Identifier: MIT
# What to do when an optional part's dependency is missing: every such stop
# names the dependency, the part that needs it, the Debian package that has
# it, and the option that builds without that part. The scalar library itself
# needs nothing but a C++20 compiler; each part below is optional.
#
#   math_kernel_require(<dependency> FOUND <variable> FOR <part> DEBIAN <package> WITHOUT <options>)
#
# stops the configuration unless <variable> is true.
function(math_kernel_require dependency)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOUND;FOR;DEBIAN;WITHOUT" "")
    if(NOT ${arg_FOUND})
        message(FATAL_ERROR "math_kernel: ${dependency} not found; it is needed by ${arg_FOR}. Install it "
                            "(Debian: apt-get install ${arg_DEBIAN}; scripts/install-deps installs what the whole "
                            "project needs), or configure with ${arg_WITHOUT} to build without it. The scalar "
                            "library alone needs only a C++20 compiler.")
    endif()
endfunction()
