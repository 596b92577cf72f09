# The render command's sources (all of brindle-render but its main and command line), in one list for
# every program that builds them: brindle-render against the host-side JUCE copy, brindle-direct-render
# against the plug-in's, and the host tests.
set(BRINDLE_RENDER_DIR "${CMAKE_SOURCE_DIR}/Tools/brindle-render")
set(BRINDLE_RENDER_COMMAND_SOURCES
    "${BRINDLE_RENDER_DIR}/MidiFileReader.cpp"
    "${BRINDLE_RENDER_DIR}/MidiSong.cpp"
    "${BRINDLE_RENDER_DIR}/OfflineRenderer.cpp"
    "${BRINDLE_RENDER_DIR}/OutputFile.cpp"
    "${BRINDLE_RENDER_DIR}/PlainParameters.cpp"
    "${BRINDLE_RENDER_DIR}/PluginLocation.cpp"
    "${BRINDLE_RENDER_DIR}/RenderCommand.cpp"
    "${BRINDLE_RENDER_DIR}/RenderOptions.cpp"
    "${BRINDLE_RENDER_DIR}/StateDocuments.cpp"
    "${BRINDLE_RENDER_DIR}/TimedMidi.cpp"
    "${BRINDLE_RENDER_DIR}/WavStreamWriter.cpp")
# The output file's system calls and the command line have a POSIX and a Windows half.
if(WIN32)
    list(APPEND BRINDLE_RENDER_COMMAND_SOURCES "${BRINDLE_RENDER_DIR}/OutputFileWindows.cpp")
    set(BRINDLE_RENDER_COMMAND_LINE_SOURCE "${BRINDLE_RENDER_DIR}/CommandLineWindows.cpp")
else()
    list(APPEND BRINDLE_RENDER_COMMAND_SOURCES "${BRINDLE_RENDER_DIR}/OutputFilePosix.cpp")
    set(BRINDLE_RENDER_COMMAND_LINE_SOURCE "${BRINDLE_RENDER_DIR}/CommandLine.cpp")
endif()
