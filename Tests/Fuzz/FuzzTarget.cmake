# libFuzzer target over the document readers and the plug-in state reader. Built only in its
# own clang tree (scripts/fuzz.sh), where everything carries -fsanitize=fuzzer-no-link,address,
# undefined; the executable alone links libFuzzer's main.
add_executable(BrindleFuzz "${CMAKE_CURRENT_LIST_DIR}/DocumentFuzzer.cpp")

target_include_directories(BrindleFuzz PRIVATE
    "${CMAKE_SOURCE_DIR}/Tests"
    "$<TARGET_PROPERTY:Brindle,INCLUDE_DIRECTORIES>"
    "$<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>"
    "$<TARGET_PROPERTY:Brindle,JUCE_GENERATED_SOURCES_DIRECTORY>")
target_compile_definitions(BrindleFuzz PRIVATE "$<TARGET_PROPERTY:Brindle,COMPILE_DEFINITIONS>")
target_link_libraries(BrindleFuzz PRIVATE Brindle)
target_link_options(BrindleFuzz PRIVATE -fsanitize=fuzzer)

# The data unit tests again, with the same sanitizers: a message or chooser callback that
# reaches a destroyed processor shows here as a use after free. Built only on request
# (cmake --build build-fuzz --target DataTestsSanitized).
find_package(GTest QUIET)
if(GTest_FOUND)
    file(GLOB brindle_data_test_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Tests/Data/*.cpp")
    add_executable(DataTestsSanitized EXCLUDE_FROM_ALL ${brindle_data_test_sources} "${CMAKE_SOURCE_DIR}/Tests/Support/TestMain.cpp")
    target_include_directories(DataTestsSanitized PRIVATE
        "${CMAKE_SOURCE_DIR}/Tests"
        "$<TARGET_PROPERTY:Brindle,INCLUDE_DIRECTORIES>"
        "$<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>"
        "$<TARGET_PROPERTY:Brindle,JUCE_GENERATED_SOURCES_DIRECTORY>")
    target_compile_definitions(DataTestsSanitized PRIVATE "$<TARGET_PROPERTY:Brindle,COMPILE_DEFINITIONS>")
    target_link_libraries(DataTestsSanitized PRIVATE Brindle GTest::gtest)
endif()
