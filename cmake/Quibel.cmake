# Helpers shared by the libraries and test programs.

# quibel_compiled_together(<target> [<sources...>]): the target's sources are
# compiled six to a unit, each unit parsing Qt and the platform's headers once
# rather than six times, but for the sources named: each of those gives a
# file-local name to something another source of the target names too,
# defines tests on a file-local fixture, or includes X11's headers (whose
# macros would break the Qt headers of the sources after it), and is
# compiled by itself.
function(quibel_compiled_together target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
    list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# quibel_static_library(<name> [ALONE <sources...>]): a static library of every
# .cpp in the folder (not recursive), with the repository root on the include
# path, compiled together but for the sources ALONE.
function(quibel_static_library name)
    cmake_parse_arguments(ARG "" "" "ALONE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    quibel_compiled_together(${name} ${ARG_ALONE})
endfunction()

# quibel_test_program(<name> LIBS <libs...> [TIMEOUT <seconds>]
#                     [ALONE <sources...>]): one test program of every .cpp in
# the current folder, linked with the shared test main; each test case becomes
# one CTest test, stopped after TIMEOUT seconds (120 unless given). The
# sources are compiled together but for those ALONE: a test source by itself
# spends most of its time parsing GoogleTest, Qt and the platform headers.
# The cases are listed as the program is linked, beside the rest of the
# build, rather than one program after another before the first test starts;
# a loaded machine gets a minute to list them.
function(quibel_test_program name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;ALONE" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
    quibel_compiled_together(${name} ${ARG_ALONE})
    target_link_libraries(${name} PRIVATE QuibelTestSupport ${ARG_LIBS})
    # Each case starts the program anew. Linked at a fixed address, the
    # program has none of its million addresses of the sanitizers' data to
    # set at each start, a fifth of a start's time; a test program is never
    # shipped, so it needs no random address.
    target_link_options(${name} PRIVATE -no-pie)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                             INSTALL_RPATH "$ORIGIN/../bin")
    gtest_discover_tests(${name} DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 60
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                         PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# The legal notice every program and library carries in its version texts.
set(QUIBEL_LEGAL_COPYRIGHT "Copyright (C) Dorvane")

# quibel_version_info(<target> DESCRIPTION <text> [COPYRIGHT <text>]
#                     [VERSION <a.b.c.d>]): writes the target's version texts
# (translation Japanese / code page 932, FileDescription, FileVersion as
# "a, b, c, d", LegalCopyright) into the ELF section that
# GetFileVersionInfoSize, GetFileVersionInfo and VerQueryValue read back by
# file name. For programs and shared or module libraries; the version defaults
# to the project's, the notice to QUIBEL_LEGAL_COPYRIGHT.
function(quibel_version_info target)
    cmake_parse_arguments(ARG "" "DESCRIPTION;COPYRIGHT;VERSION" "" ${ARGN})
    if(NOT ARG_VERSION)
        set(ARG_VERSION ${PROJECT_VERSION})
    endif()
    if(NOT DEFINED ARG_COPYRIGHT)
        set(ARG_COPYRIGHT "${QUIBEL_LEGAL_COPYRIGHT}")
    endif()
    string(REPLACE "." ";" parts "${ARG_VERSION}")
    list(LENGTH parts count)
    while(count LESS 4)
        list(APPEND parts 0)
        math(EXPR count "${count} + 1")
    endwhile()
    list(SUBLIST parts 0 4 parts)
    list(JOIN parts ", " file_version)
    # The texts become C string literals.
    foreach(name DESCRIPTION COPYRIGHT)
        string(REPLACE "\\" "\\\\" text "${ARG_${name}}")
        string(REPLACE "\"" "\\\"" text "${text}")
        string(REPLACE "\n" "\\n" text "${text}")
        set(VERSION_${name} "${text}")
    endforeach()
    set(VERSION_FILE_VERSION "${file_version}")
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.cpp)
    file(CONFIGURE OUTPUT ${output} CONTENT [=[
// Written by quibel_version_info() of cmake/Quibel.cmake; rebuilt with the project.
namespace {
__attribute__((section(".quibel_version"), used)) const char kVersionInfo[] =
    "QUIBELVERSION1" "\0"
    "Translation" "\0" "041103A4" "\0"
    "FileDescription" "\0" "@VERSION_DESCRIPTION@" "\0"
    "FileVersion" "\0" "@VERSION_FILE_VERSION@" "\0"
    "LegalCopyright" "\0" "@VERSION_COPYRIGHT@" "\0"
    "\0";
} // namespace
]=] @ONLY)
    target_sources(${target} PRIVATE ${output})
endfunction()
