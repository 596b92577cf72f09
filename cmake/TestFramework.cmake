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
