# The LV2 build: our own wrapper (Source/Lv2) around the processor and its window, linked with the
# shared code (target Brindle), in the bundle Brindle.lv2 beside the other formats' artefacts. The
# bundle's Turtle is written from the parameter table by Tools/lv2-turtle when the library links.
set(lv2_turtle_dir "${CMAKE_SOURCE_DIR}/Tools/lv2-turtle")
set(lv2_turtle_sources "${lv2_turtle_dir}/Main.cpp" "${lv2_turtle_dir}/ParameterTurtle.cpp")
add_executable(brindle-lv2-turtle ${lv2_turtle_sources})
brindle_strict_sources(${lv2_turtle_sources})
target_include_directories(brindle-lv2-turtle PRIVATE "${CMAKE_SOURCE_DIR}/Source")
target_link_libraries(brindle-lv2-turtle PRIVATE brindle_warnings)

find_package(PkgConfig REQUIRED)
pkg_check_modules(LV2 REQUIRED IMPORTED_TARGET lv2)

add_library(Brindle_LV2 MODULE ${BRINDLE_LV2_SOURCES})
brindle_strict_sources(${BRINDLE_LV2_SOURCES})
brindle_borrow_plugin_settings(Brindle_LV2)
target_compile_definitions(Brindle_LV2 PRIVATE BRINDLE_LV2_URI="${BRINDLE_LV2_URI}")
target_link_libraries(Brindle_LV2 PRIVATE Brindle PkgConfig::LV2)
set(BRINDLE_LV2_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Brindle_artefacts/$<CONFIG>/LV2/Brindle.lv2")
set_target_properties(Brindle_LV2 PROPERTIES
    OUTPUT_NAME Brindle
    PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY "${BRINDLE_LV2_BUNDLE_DIR}"
    # Only the two descriptors leave the library.
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_link_options(Brindle_LV2 PRIVATE "-Wl,--no-undefined")

# The description follows the table: link again (and rewrite it) when the tool changes.
add_dependencies(Brindle_LV2 brindle-lv2-turtle)
set_property(TARGET Brindle_LV2 APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:brindle-lv2-turtle>")
get_target_property(lv2_maker Brindle JUCE_COMPANY_NAME)
get_target_property(lv2_email Brindle JUCE_COMPANY_EMAIL)
add_custom_command(TARGET Brindle_LV2 POST_BUILD
    COMMAND brindle-lv2-turtle "$<TARGET_FILE_DIR:Brindle_LV2>" "${BRINDLE_LV2_URI}" "$<TARGET_FILE_NAME:Brindle_LV2>"
            "${PROJECT_VERSION}" "${lv2_maker}" "${BRINDLE_WEBSITE}" "${lv2_email}"
    VERBATIM)

if(BRINDLE_INSTALL_FOR_USER)
    add_custom_command(TARGET Brindle_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E remove_directory "$ENV{HOME}/.lv2/Brindle.lv2"
        COMMAND "${CMAKE_COMMAND}" -E copy_directory "$<TARGET_FILE_DIR:Brindle_LV2>" "$ENV{HOME}/.lv2/Brindle.lv2"
        VERBATIM)
endif()
