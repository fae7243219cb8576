# The support library of the tests that run Windows programs of CORVEX_WIN64_DIR under Wine:
# one prefix and one X server per test program, time-outs on every call, screenshots on
# request. Included before the test areas so that each of them can link it.
add_library(corvex_wine_support STATIC ${CMAKE_CURRENT_LIST_DIR}/wine_session.cpp)
target_link_libraries(corvex_wine_support PUBLIC GTest::gtest)
target_compile_definitions(corvex_wine_support PRIVATE CORVEX_WIN64_DIR="${CORVEX_WIN64_DIR}")
