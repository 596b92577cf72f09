# GoogleTest for the including directory: Debian's built library on Linux (its imported targets
# are seen by the directory that finds them); for a Windows cross-build, compiled once from
# Debian's sources (/usr/src/googletest) with the same toolchain, whose CMake project names its
# targets GTest::gtest and GTest::gtest_main as the package does.
if(WIN32)
    if(NOT TARGET gtest)
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    endif()
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# On Windows a test program is one CTest test, run whole under Wine (the toolchain's emulator):
# one Wine process per program instead of one per test case and one more to list them.
function(brindle_add_wine_test name label)
    set(arguments --gtest_brief=1)
    if(name STREQUAL "DataTests")
        # Under Wine the message that ends a load does not always arrive (after some loads none
        # does, also no later message): the load tests that count host notifications are left
        # out there until that is understood.
        list(APPEND arguments --gtest_filter=-BankLoadsTest.*)
    endif()
    add_test(NAME ${name} COMMAND ${name} ${arguments} WORKING_DIRECTORY "${CMAKE_BINARY_DIR}")
    set_tests_properties(${name} PROPERTIES LABELS "${label}" TIMEOUT 900 ${ARGN})
endfunction()
