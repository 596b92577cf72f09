# JUCE with VST3 hosting, compiled once into a static library for everything that loads the built
# bundle the way a host does: the host tests and brindle-render. It is a JUCE copy of its own, so a
# binary links either this library or the plug-in's shared-code target Brindle, never both.

add_library(brindle_host_juce STATIC)

target_link_libraries(brindle_host_juce
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
    PUBLIC
        juce::juce_recommended_config_flags)

# Debian's JUCE decodes images with the system's libpng and libjpeg; on Windows with the
# cross-built ones that cmake/Windows.cmake links.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(brindle_host_juce PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
else()
    target_link_libraries(brindle_host_juce PUBLIC brindle_windows_libraries)
endif()

target_compile_definitions(brindle_host_juce
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        # Debian strips JUCE's bundled codecs.
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        # Loading a plug-in and reading its editor run the message loop from plain code.
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0)

# Links a host-side executable against brindle_host_juce. The modules are linked PRIVATE above so
# that their sources compile only once; the user borrows their definitions and include paths.
function(brindle_use_host_juce target)
    target_link_libraries(${target} PRIVATE brindle_host_juce)
    target_include_directories(${target} PRIVATE
        "$<TARGET_PROPERTY:brindle_host_juce,INCLUDE_DIRECTORIES>")
    target_compile_definitions(${target} PRIVATE
        "$<TARGET_PROPERTY:brindle_host_juce,COMPILE_DEFINITIONS>")
endfunction()

# Where the VST3 format target puts the bundle that the host side loads.
set(BRINDLE_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Brindle_artefacts/$<CONFIG>/VST3/Brindle.vst3")
