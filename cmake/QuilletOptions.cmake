# Compiler flags live on one interface target that every target links.
add_library(quillet_options INTERFACE)
target_compile_features(quillet_options INTERFACE cxx_std_20)
target_compile_definitions(quillet_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_USE_QSTRINGBUILDER
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_BEFORE=0x060400
    QUILLET_VERSION="${PROJECT_VERSION}"
    QUILLET_INSTALL_DATADIR="${CMAKE_INSTALL_PREFIX}/share/quillet")
# Only our own targets link this target; Qt and the other libraries come in as system headers, so
# their code does not trip these.
target_compile_options(quillet_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast
                                                 -Woverloaded-virtual -Wnon-virtual-dtor)
if(QUILLET_WERROR)
    target_compile_options(quillet_options INTERFACE -Werror)
endif()
if(QUILLET_SANITIZE)
    target_compile_options(quillet_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                     -fno-sanitize-recover=undefined)
    target_link_options(quillet_options INTERFACE -fsanitize=address,undefined)
endif()
if(QUILLET_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QUILLET_FUZZ needs clang: configure with CC=clang-14 CXX=clang++-14")
    endif()
    # -O1: millions of runs want speed, and the sanitizers still see every fault.
    target_compile_options(quillet_options INTERFACE -O1 -fsanitize=fuzzer-no-link,address,undefined
                                                     -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(quillet_options INTERFACE -fsanitize=address,undefined)
endif()
# Readable call stacks in the debug log need the program's own symbols.
target_link_options(quillet_options INTERFACE -rdynamic)
