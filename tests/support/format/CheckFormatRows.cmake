# Runs cmake/CheckFormat.cmake on small trees, one a row, each holding one file of a given length,
# and checks that the file is named exactly when it is a program source past the line limit.
#   cmake -DQUILLET_SOURCE_DIR=<repo> -DQUILLET_WORK_DIR=<empty folder> -P CheckFormatRows.cmake
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# row name | file in the tree | lines | final newline | named
set(_rows
    "source-at-the-line|src/notes/cAtTheLine.cpp|800|yes|no"
    "source-past-the-line|src/notes/cPastTheLine.cpp|801|yes|yes"
    "header-past-the-line|src/notes/cPastTheLine.h|801|yes|yes"
    "last-line-without-newline|src/notes/cNoNewline.cpp|801|no|yes"
    "test-program-past-the-line|tests/notes/tst_long.cpp|1200|yes|no")

set(_failed "")
foreach(_row IN LISTS _rows)
    string(REPLACE "|" ";" _cells "${_row}")
    list(GET _cells 0 _name)
    list(GET _cells 1 _path)
    list(GET _cells 2 _lines)
    list(GET _cells 3 _newline)
    list(GET _cells 4 _named)

    set(_tree "${QUILLET_WORK_DIR}/${_name}")
    file(REMOVE_RECURSE "${_tree}")
    file(MAKE_DIRECTORY "${_tree}")
    file(COPY "${QUILLET_SOURCE_DIR}/.clang-format" "${QUILLET_SOURCE_DIR}/.editorconfig"
         DESTINATION "${_tree}")
    math(EXPR _whole "${_lines} - 1")
    string(REPEAT "// a line\n" ${_whole} _body)
    if(_newline STREQUAL "yes")
        string(APPEND _body "// a line\n")
    else()
        string(APPEND _body "// a line")
    endif()
    file(WRITE "${_tree}/${_path}" "${_body}")

    execute_process(COMMAND ${CMAKE_COMMAND} -DQUILLET_SOURCE_DIR=${_tree}
                            -P ${QUILLET_SOURCE_DIR}/cmake/CheckFormat.cmake
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    string(REPLACE "." "\\." _pattern "${_path}")
    string(REGEX MATCH "${_pattern}: [^\n]*${_lines} lines, over 800" _told "${_out}")
    if(_named STREQUAL "yes" AND (_result EQUAL 0 OR NOT _told))
        list(APPEND _failed "${_name}: ${_path} (${_lines} lines) is not named:\n${_out}")
    elseif(_named STREQUAL "no" AND NOT _result EQUAL 0)
        list(APPEND _failed "${_name}: the check fails on ${_path} (${_lines} lines):\n${_out}")
    else()
        message(STATUS "${_name}: as expected")
    endif()
endforeach()

if(_failed)
    list(JOIN _failed "\n" _list)
    message(FATAL_ERROR "${_list}")
endif()
cmake_policy(POP)
