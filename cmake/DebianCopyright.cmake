# SPDX-License-Identifier: MIT
# Run by CPack (CPACK_PRE_BUILD_SCRIPTS, set in Packaging.cmake) after it has
# installed each component into its staging folder: puts the copyright file
# into each Debian package, as /usr/share/doc/<package>/copyright.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    set(staged "${CPACK_TEMPORARY_DIRECTORY}/${component}")
    if(NOT IS_DIRECTORY "${staged}")
        message(FATAL_ERROR "DebianCopyright.cmake: no staging folder ${staged} for the component ${component}")
    endif()
    string(TOUPPER "${component}" upper)
    set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
    if(package STREQUAL "")
        message(FATAL_ERROR "DebianCopyright.cmake: the component ${component} has no CPACK_DEBIAN_${upper}_PACKAGE_NAME")
    endif()
    # Not file(INSTALL), which CPack's DESTDIR would redirect.
    set(doc "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${package}")
    file(MAKE_DIRECTORY "${doc}")
    file(COPY_FILE "${CPACK_MATH_KERNEL_COPYRIGHT}" "${doc}/copyright" ONLY_IF_DIFFERENT)
    file(CHMOD "${doc}/copyright" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
