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
