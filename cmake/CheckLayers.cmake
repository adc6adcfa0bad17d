# The floors of the program, lowest first. A file may include its own floor and the floors below
# it, never one above. Runs at configure time and as the test `layering`:
#   cmake -DQUILLET_SOURCE_DIR=<repo> -P cmake/CheckLayers.cmake
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
if(NOT QUILLET_SOURCE_DIR)
    set(QUILLET_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
endif()
set(_src ${QUILLET_SOURCE_DIR}/src)

# Each floor: its name and its folders under src/.
set(_floor_names platform common controls services stores faces "features and windows" wiring)
set(_floor_0 platform)
set(_floor_1 common)
set(_floor_2 controls)
set(_floor_3 shell)
set(_floor_4 notes/stores contacts/stores archive/stores)
set(_floor_5 notes/faces)
set(_floor_6 notes/window notes/manager notes/printing notes/noteoptions
             account archive contacts info net options prefswindow send sync themeedit upgrade)
set(_floor_7 app)
# Beyond the order: the note manager and the note window reach the transports only through the
# calls the transports fill (shell/NoteServers.h, the connection points).
set(_no_transport notes/manager notes/window)
set(_transports net send)
# A feature opens another feature's window through the connection points or that feature's
# openers; only the wiring includes another feature's window (w*.h) itself.
set(_features_floor 6)
# The send run and its deliveries outlive their window and run without one: they reach it through
# send/cSendRunHost.h and include no window (w*.h) at all.
set(_windowless "^send/(cSendRun|c[A-Za-z]*Delivery|SendOutcome|SendPayload)")
# The system's own calls (descriptors, files, sockets) stand behind the adapters of the platform
# floor alone: these headers are included nowhere else.
set(_system_headers_floor platform)
set(_system_headers "unistd\\.h|fcntl\\.h|sys/[^>]+")

# The folder of a path under src/ (the longest folder of a floor it lies in) and that floor.
set(_folders "")
foreach(_i RANGE 7)
    foreach(_dir IN LISTS _floor_${_i})
        list(APPEND _folders ${_dir})
        set(_floor_of_${_dir} ${_i})
    endforeach()
endforeach()
function(_quillet_folder_of path out)
    set(_best "")
    foreach(_dir IN LISTS _folders)
        string(LENGTH "${_dir}" _len)
        string(LENGTH "${_best}" _best_len)
        if(path MATCHES "^${_dir}/" AND _len GREATER _best_len)
            set(_best ${_dir})
        endif()
    endforeach()
    set(${out} "${_best}" PARENT_SCOPE)
endfunction()

set(_violations "")
file(GLOB_RECURSE _files RELATIVE ${_src} ${_src}/*.h ${_src}/*.cpp)
foreach(_file IN LISTS _files)
    _quillet_folder_of("${_file}" _own)
    if(NOT _own)
        string(APPEND _violations "  src/${_file}: lies on no floor (add its folder to cmake/CheckLayers.cmake)\n")
        continue()
    endif()
    set(_own_floor ${_floor_of_${_own}})
    if(NOT _own STREQUAL _system_headers_floor)
        file(STRINGS ${_src}/${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*<(${_system_headers})>")
        foreach(_line IN LISTS _lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*(<[^>]+>).*" "\\1" _included "${_line}")
            string(APPEND _violations
                "  src/${_file} includes ${_included}: the system's calls go behind an adapter in src/platform\n")
        endforeach()
    endif()
    file(STRINGS ${_src}/${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
    foreach(_line IN LISTS _lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _included "${_line}")
        _quillet_folder_of("${_included}" _target)
        if(NOT _target)
            continue()
        endif()
        set(_target_floor ${_floor_of_${_target}})
        if(_target_floor GREATER _own_floor)
            list(GET _floor_names ${_own_floor} _own_name)
            list(GET _floor_names ${_target_floor} _target_name)
            string(APPEND _violations
                "  src/${_file} (${_own_name}) includes ${_included} (${_target_name}), a floor above\n")
        endif()
        if(_own_floor EQUAL _features_floor AND _target_floor EQUAL _features_floor)
            string(REGEX REPLACE "/.*" "" _own_area "${_file}")
            string(REGEX REPLACE "/.*" "" _target_area "${_included}")
            get_filename_component(_included_name "${_included}" NAME)
            if(NOT _own_area STREQUAL _target_area AND _included_name MATCHES "^w[A-Z].*\\.h$")
                string(APPEND _violations
                    "  src/${_file} includes ${_included}: another feature's window is opened through the connection points or that feature's openers\n")
            endif()
        endif()
        if(_file MATCHES "${_windowless}")
            get_filename_component(_included_name "${_included}" NAME)
            if(_included_name MATCHES "^w[A-Z].*\\.h$")
                string(APPEND _violations
                    "  src/${_file} includes ${_included}: the send run reaches its window through send/cSendRunHost.h\n")
            endif()
        endif()
        if(_own IN_LIST _no_transport)
            string(REGEX REPLACE "/.*" "" _area "${_included}")
            if(_area IN_LIST _transports)
                string(APPEND _violations
                    "  src/${_file} includes ${_included}: the note manager and window reach the transports through shell/NoteServers.h or the connection points\n")
            endif()
        endif()
    endforeach()
endforeach()

if(_violations)
    message(FATAL_ERROR "Includes that climb the floors (platform, common, controls, services, stores, "
                        "faces, features and windows, wiring) or reach the system past src/platform:\n"
                        "${_violations}")
endif()
cmake_policy(POP)
