# SPDX-License-Identifier: MIT
# Every source file of the project starts with the line
# "SPDX-License-Identifier: MIT" in its language's comment (after the "#!"
# line of a script). Source files are the tracked files (git ls-files; in a
# source archive, every file) of these kinds:
#   C and C++        .c .cc .cpp .h .hpp                       //
#   JavaScript, TS   .js .mjs .cjs .ts                         //
#   Rust, Go         .rs .go                                   //
#   Sollya           .sollya                                   //
#   CMake            CMakeLists.txt .cmake .cmake.in           #
#   Python           .py .pyi                                  #
#   shell, awk, jq   .sh .awk .jq, and any other file that starts with "#!"
#   gnuplot          .gp                                       #
# Data (tests/data/, fuzz/corpus/, .csv, .txt, .json, .toml, .probe, .supp),
# documents and templates of other formats (.pc.in, the Debian copyright)
# are not source files; the hard-to-round data file keeps its own origin
# and licence header.
# Check:  cmake -DSOURCE_DIR=<repository> -P check_spdx_headers.cmake
#         (-DFILES=<file;...> checks those files instead)
# Insert the line where it is missing, the same selection:
#         cmake -DSOURCE_DIR=<repository> -DINSERT=ON -P check_spdx_headers.cmake
cmake_minimum_required(VERSION 3.25)
set(identifier "SPDX-License-Identifier: MIT")

if(NOT DEFINED FILES)
    if(EXISTS "${SOURCE_DIR}/.git")
        execute_process(COMMAND git -C "${SOURCE_DIR}" ls-files
            OUTPUT_VARIABLE listed RESULT_VARIABLE listed_status)
        if(NOT listed_status EQUAL 0)
            message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
        endif()
        string(REPLACE ";" "\\;" listed "${listed}")
        string(REPLACE "\n" ";" listed "${listed}")
    else()
        file(GLOB_RECURSE listed RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
    endif()
    set(FILES "")
    foreach(file IN LISTS listed)
        if(file AND NOT file MATCHES "^(tests/data|fuzz/corpus|build|dist|js/dist)/" AND NOT file MATCHES "(^|/)(node_modules|target)/"
           AND NOT IS_SYMLINK "${SOURCE_DIR}/${file}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${file}")
            list(APPEND FILES "${SOURCE_DIR}/${file}")
        endif()
    endforeach()
endif()

# The comment that starts the line in a file, or "" for a file that is not
# a source file.
function(comment_of out path first_line)
    cmake_path(GET path FILENAME name)
    if(name MATCHES "\\.(c|cc|cpp|h|hpp|js|mjs|cjs|ts|rs|go|sollya)$")
        set(${out} "//" PARENT_SCOPE)
    elseif(name STREQUAL "CMakeLists.txt" OR name MATCHES "\\.(cmake|cmake\\.in|py|pyi|sh|awk|jq|gp)$"
           OR first_line MATCHES "^#!")
        set(${out} "#" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

set(missing "")
set(checked 0)
set(added 0)
foreach(file IN LISTS FILES)
    # The first two lines, read as text up to their newlines.
    file(READ "${file}" head LIMIT 1024)
    string(FIND "${head}" "\n" end)
    set(second "")
    if(end EQUAL -1)
        set(first "${head}")
    else()
        string(SUBSTRING "${head}" 0 ${end} first)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${head}" ${end} -1 second)
        string(FIND "${second}" "\n" end)
        if(NOT end EQUAL -1)
            string(SUBSTRING "${second}" 0 ${end} second)
        endif()
    endif()
    comment_of(comment "${file}" "${first}")
    if(comment STREQUAL "")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(first MATCHES "^#!")
        set(top "${second}")
    else()
        set(top "${first}")
    endif()
    if(top STREQUAL "${comment} ${identifier}")
        continue()
    endif()
    if(NOT INSERT)
        cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE shown)
        list(APPEND missing "${shown}")
        continue()
    endif()
    file(READ "${file}" text)
    if(first MATCHES "^#!")
        string(FIND "${text}" "\n" end)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${text}" 0 ${end} shebang)
        string(SUBSTRING "${text}" ${end} -1 rest)
        file(WRITE "${file}" "${shebang}${comment} ${identifier}\n${rest}")
    else()
        file(WRITE "${file}" "${comment} ${identifier}\n${text}")
    endif()
    math(EXPR added "${added} + 1")
endforeach()

list(LENGTH missing count)
if(count GREATER 0)
    list(JOIN missing "\n  " shown)
    message(FATAL_ERROR "${count} of ${checked} source files do not start with '${identifier}' "
                        "(cmake -DSOURCE_DIR=. -DINSERT=ON -P tests/check_spdx_headers.cmake adds it):\n  ${shown}")
endif()
if(INSERT)
    message(STATUS "${checked} source files start with '${identifier}': the line was added to ${added}")
else()
    message(STATUS "${checked} source files start with '${identifier}'")
endif()
