# Initial cache of the clang tree that serves both the AddressSanitizer + UndefinedBehaviorSanitizer
# unit tests and the fuzzer (cmake -C scripts/asan-tree.cmake ...): libFuzzer's coverage hooks
# (fuzzer-no-link) change nothing the tests see, so one JUCE build under the sanitizers does both.
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(CMAKE_C_COMPILER /usr/bin/clang CACHE FILEPATH "")
set(CMAKE_CXX_COMPILER /usr/bin/clang++ CACHE FILEPATH "")
set(BRINDLE_SANITIZERS "fuzzer-no-link,address,undefined" CACHE STRING "")
set(BRINDLE_BUILD_PLUGIN_FORMATS OFF CACHE BOOL "")
set(BRINDLE_BUILD_TESTS ON CACHE BOOL "")
# Warnings are errors in the Release tree; clang's own extra warnings are not held against this one.
set(BRINDLE_WERROR OFF CACHE BOOL "")
set(CMAKE_PROJECT_Brindle_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/../Tests/Fuzz/FuzzHook.cmake" CACHE FILEPATH "")
