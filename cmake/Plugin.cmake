# The plug-in: one shared-code library (target Brindle) that every format and the tests link.
set(BRINDLE_WEBSITE "https://www.example.com" CACHE STRING "Maker's web address shown in the about panel and the VST3 factory")
set(BRINDLE_LV2_URI "https://www.example.com/plugins/brindle")

if(BRINDLE_BUILD_PLUGIN_FORMATS)
    # The LV2 build is our own (cmake/Lv2.cmake), not the framework's export.
    set(BRINDLE_FORMATS VST3 Standalone)
else()
    set(BRINDLE_FORMATS VST3)
endif()

juce_add_plugin(Brindle
    PRODUCT_NAME "Brindle"
    COMPANY_NAME "Tallowick Development"
    COMPANY_WEBSITE "${BRINDLE_WEBSITE}"
    COMPANY_EMAIL "support@example.com"
    PLUGIN_MANUFACTURER_CODE TLWK
    PLUGIN_CODE BRDL
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Synth
    LV2URI "${BRINDLE_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD ${BRINDLE_INSTALL_FOR_USER}
    FORMATS ${BRINDLE_FORMATS})

file(GLOB_RECURSE BRINDLE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/Source/*.cpp" "${CMAKE_SOURCE_DIR}/Source/*.h")
# The engine's sources build once, in brindle_engine; the LV2 wrapper's in the LV2 library.
list(REMOVE_ITEM BRINDLE_SOURCES ${BRINDLE_ENGINE_SOURCES})
file(GLOB BRINDLE_LV2_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Source/Lv2/*.cpp" "${CMAKE_SOURCE_DIR}/Source/Lv2/*.h")
list(REMOVE_ITEM BRINDLE_SOURCES ${BRINDLE_LV2_SOURCES})
# Files with a platform half: <Name>Posix.cpp and <Name>Windows.cpp beside the portable <Name>.cpp.
if(WIN32)
    list(FILTER BRINDLE_SOURCES EXCLUDE REGEX "Posix\\.cpp$")
else()
    list(FILTER BRINDLE_SOURCES EXCLUDE REGEX "Windows\\.cpp$")
endif()
# The floors between the engine and the processor (bank, documents, import). brindle-render compiles
# the same files against its own JUCE copy, so that it reads a document by exactly the plug-in's rules.
set(BRINDLE_DOCUMENT_FLOOR_SOURCES ${BRINDLE_SOURCES})
list(FILTER BRINDLE_DOCUMENT_FLOOR_SOURCES INCLUDE REGEX "/Source/(Bank|Documents|Import)/[^/]*\\.cpp$")
target_sources(Brindle PRIVATE ${BRINDLE_SOURCES})
target_include_directories(Brindle PUBLIC "${CMAKE_SOURCE_DIR}/Source")
brindle_strict_sources(${BRINDLE_SOURCES})

target_compile_definitions(Brindle
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        # Debian strips JUCE's bundled codecs.
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        # Debian's VST3 SDK lacks the VST2 headers that JUCE needs to let a VST3 stand in for
        # a VST2 plug-in; without this the VST3 wrapper does not compile.
        JUCE_VST3_CAN_REPLACE_VST2=0
        # Debian's JUCE patch sets the LV2 URI from the product name unless it is defined here.
        JucePlugin_LV2URI="${BRINDLE_LV2_URI}"
        BRINDLE_WEBSITE="${BRINDLE_WEBSITE}")

# VST3 has no pitch-bend or controller events: a host delivers the wheel and the controllers only
# to a plug-in whose MIDI mapping names a parameter for them. The VST3 wrapper's answer maps each of
# 16 x 130 controllers to a parameter of its own and turns every point of it back into a MIDI
# message at the point's sample offset. Those parameters are not automatable and come after ours and
# the bypass, so no host index moves. Only the wrapper reads this.
target_compile_definitions(Brindle_VST3 PRIVATE JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=1)

target_link_libraries(Brindle
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_extra
    PUBLIC
        brindle_engine
        juce::juce_recommended_config_flags)

# Targets that link the shared-code library Brindle instead of compiling JUCE's modules again
# borrow its include directories and definitions.
# The framework's own copy of the LV2 headers is left out: our LV2 code uses Debian's (lv2-dev).
function(brindle_borrow_plugin_settings target)
    target_include_directories(${target} PRIVATE
        "$<FILTER:$<TARGET_PROPERTY:Brindle,INCLUDE_DIRECTORIES>,EXCLUDE,LV2_SDK>"
        "$<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>"
        "$<TARGET_PROPERTY:Brindle,JUCE_GENERATED_SOURCES_DIRECTORY>")
    target_compile_definitions(${target} PRIVATE "$<TARGET_PROPERTY:Brindle,COMPILE_DEFINITIONS>")
endfunction()

# The LV2 wrapper's window is an X11 UI: the LV2 build is Linux's.
if(BRINDLE_BUILD_PLUGIN_FORMATS AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(cmake/Lv2.cmake)
endif()
