# SPDX-License-Identifier: MIT
# Reads the error bounds docs/accuracy.md states in its "Proved bounds"
# section, from the two lines
#   Overall proved bound, round-to-nearest: B = <number> ulp
#   Overall bound, directed rounding: <number> ulp
# so that the tests compare against the document's figures, not copies.
function(math_kernel_stated_bounds document nearest_var directed_var)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${document}")
    file(STRINGS "${document}" lines REGEX "^Overall (proved )?bound")
    set(nearest "")
    set(directed "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^Overall proved bound, round-to-nearest: B = ([0-9.]+) ulp")
            set(nearest "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^Overall bound, directed rounding: ([0-9.]+) ulp")
            set(directed "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(nearest STREQUAL "" OR directed STREQUAL "")
        message(FATAL_ERROR "${document} does not state its bounds as 'Overall proved bound, round-to-nearest: "
                            "B = <n> ulp' and 'Overall bound, directed rounding: <n> ulp'")
    endif()
    set(${nearest_var} "${nearest}" PARENT_SCOPE)
    set(${directed_var} "${directed}" PARENT_SCOPE)
endfunction()
