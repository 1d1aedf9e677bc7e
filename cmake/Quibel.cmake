# Helpers shared by the libraries and test programs.

# quibel_static_library(<name> <folder>): a static library of every .cpp in the
# folder (not recursive), with the repository root on the include path.
function(quibel_static_library name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# quibel_test_program(<name> LIBS <libs...>): one test program of every .cpp in
# the current folder, linked with the shared test main; each test case becomes
# one CTest test.
function(quibel_test_program name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE QuibelTestSupport ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                             INSTALL_RPATH "$ORIGIN/../bin")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                         PROPERTIES TIMEOUT 120)
endfunction()
