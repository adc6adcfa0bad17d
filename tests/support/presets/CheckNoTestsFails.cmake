# Runs this build's test preset with a pattern that matches no test and checks that the run fails
# and says so: a typo in `scripts/test.sh -R` must never pass as a green run.
#   cmake -DQUILLET_SOURCE_DIR=<repo> -DQUILLET_BINARY_DIR=<build folder> -DCTEST=<ctest> -P CheckNoTestsFails.cmake
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# The presets put each build in build/<preset>; a build made by hand elsewhere has no preset.
get_filename_component(_preset "${QUILLET_BINARY_DIR}" NAME)
file(READ "${QUILLET_SOURCE_DIR}/CMakePresets.json" _presets)
string(JSON _count LENGTH "${_presets}" testPresets)
set(_found FALSE)
math(EXPR _last "${_count} - 1")
foreach(_i RANGE ${_last})
    string(JSON _name GET "${_presets}" testPresets ${_i} name)
    if(_name STREQUAL _preset)
        set(_found TRUE)
    endif()
endforeach()
if(NOT _found OR NOT EXISTS "${QUILLET_SOURCE_DIR}/build/${_preset}/CTestTestfile.cmake")
    message("SKIP: ${QUILLET_BINARY_DIR} is not the build of a test preset")
    cmake_policy(POP)
    return()
endif()

execute_process(COMMAND ${CTEST} --preset ${_preset} -R "^no-test-is-named-so$"
                WORKING_DIRECTORY ${QUILLET_SOURCE_DIR}
                RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(_result EQUAL 0)
    message(FATAL_ERROR "ctest --preset ${_preset} with a pattern that matches nothing passed:\n${_out}")
endif()
if(NOT _out MATCHES "No tests were found")
    message(FATAL_ERROR "ctest --preset ${_preset} failed, but not for finding no test:\n${_out}")
endif()
message("ctest --preset ${_preset} fails on a pattern that matches no test")
cmake_policy(POP)
