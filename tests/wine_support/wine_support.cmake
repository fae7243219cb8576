# The support library of the tests that run Windows programs of CORVEX_WIN64_DIR under Wine:
# one prefix and one X server per test program, time-outs on every call, screenshots on
# request; testhost.exe runs of a filter DLL and their comparison with the command-line
# tool. Included before the test areas so that each of them can link it.
add_library(corvex_wine_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/wine_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/testhost_run.cpp)
target_link_libraries(corvex_wine_support PUBLIC GTest::gtest)
target_compile_definitions(corvex_wine_support PRIVATE CORVEX_WIN64_DIR="${CORVEX_WIN64_DIR}")

# corvex_add_wine_test(<name> SOURCES ... [TIMEOUT seconds] [NEEDS_TOOL] [DEFINITIONS ...])
#
# One test program run under Wine: linked with the support library and GoogleTest, given
# CORVEX_SHOTS_DIR (its screenshot folder) and, with NEEDS_TOOL, CORVEX_TOOL (the path of
# the command-line tool, built first; the program is left out when the tool is not built).
# The Wine suites take turns (RESOURCE_LOCK wine).
function(corvex_add_wine_test name)
    cmake_parse_arguments(ARG "NEEDS_TOOL" "TIMEOUT" "SOURCES;DEFINITIONS" ${ARGN})
    if(ARG_NEEDS_TOOL AND NOT TARGET corvex)
        return()
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 900)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE corvex_wine_support GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        CORVEX_SHOTS_DIR="${CMAKE_CURRENT_BINARY_DIR}/shots" ${ARG_DEFINITIONS})
    if(ARG_NEEDS_TOOL)
        target_compile_definitions(${name} PRIVATE CORVEX_TOOL="$<TARGET_FILE:corvex>")
        add_dependencies(${name} corvex)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} RESOURCE_LOCK wine)
endfunction()
