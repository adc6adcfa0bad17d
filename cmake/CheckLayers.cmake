# The lower floors of the program (common, platform, controls) must not include anything from
# src/app, the top floor that wires the program together. Runs at configure time and as a test:
#   cmake -DQUILLET_SOURCE_DIR=<repo> -P cmake/CheckLayers.cmake
if(NOT QUILLET_SOURCE_DIR)
    set(QUILLET_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
endif()

set(_violations "")
foreach(floor common platform controls)
    file(GLOB_RECURSE _files
        ${QUILLET_SOURCE_DIR}/src/${floor}/*.h ${QUILLET_SOURCE_DIR}/src/${floor}/*.cpp)
    foreach(_file IN LISTS _files)
        file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*app/")
        foreach(_line IN LISTS _lines)
            file(RELATIVE_PATH _rel ${QUILLET_SOURCE_DIR} ${_file})
            string(APPEND _violations "  ${_rel}: ${_line}\n")
        endforeach()
    endforeach()
endforeach()

if(_violations)
    message(FATAL_ERROR "src/common, src/platform and src/controls may not include src/app:\n${_violations}")
endif()
