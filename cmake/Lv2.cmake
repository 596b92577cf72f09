# The LV2 export's parameter statements, rewritten from the parameter table after JUCE's helper has
# written dsp.ttl (Tools/lv2-turtle/ParameterTurtle.h says why). The tool needs only the table.
set(lv2_turtle_dir "${CMAKE_SOURCE_DIR}/Tools/lv2-turtle")
set(lv2_turtle_sources "${lv2_turtle_dir}/Main.cpp" "${lv2_turtle_dir}/ParameterTurtle.cpp")
add_executable(brindle-lv2-turtle ${lv2_turtle_sources})
brindle_strict_sources(${lv2_turtle_sources})
target_include_directories(brindle-lv2-turtle PRIVATE "${CMAKE_SOURCE_DIR}/Source")
target_link_libraries(brindle-lv2-turtle PRIVATE brindle_warnings)

add_dependencies(Brindle_LV2 brindle-lv2-turtle)
# The rewrite runs when the plug-in links: link again when the tool changes.
set_property(TARGET Brindle_LV2 APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:brindle-lv2-turtle>")
set(lv2_dsp_ttl "$<TARGET_FILE_DIR:Brindle_LV2>/dsp.ttl")
add_custom_command(TARGET Brindle_LV2 POST_BUILD
    COMMAND brindle-lv2-turtle "${lv2_dsp_ttl}"
    VERBATIM)

# JUCE's copy to ~/.lv2 runs before this step: rewrite the installed copy as well.
get_target_property(lv2_copy_dir Brindle_LV2 JUCE_PLUGIN_COPY_DIR)
if(BRINDLE_INSTALL_FOR_USER AND lv2_copy_dir)
    add_custom_command(TARGET Brindle_LV2 POST_BUILD
        COMMAND brindle-lv2-turtle "$<GENEX_EVAL:${lv2_copy_dir}>/$<TARGET_PROPERTY:Brindle,JUCE_PRODUCT_NAME>.lv2/dsp.ttl"
        VERBATIM)
endif()
