# Injected into the top-level project by scripts/fuzz.sh (CMAKE_PROJECT_Brindle_INCLUDE): adds
# the fuzz target once the top-level file has defined the shared-code library.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL include "${CMAKE_SOURCE_DIR}/Tests/Fuzz/FuzzTarget.cmake")
