# The house has floors: the engine knows nothing of ours outside it; the bank knows the engine;
# the documents know the bank; the import knows the documents; the processor knows everything
# below the window and nothing of the window; the LV2 wrapper (Lv2) sits above them all and
# nothing of theirs includes it. Run as a test:
#   cmake -DSOURCE_DIR=<repo>/Source -P cmake/CheckFloors.cmake
set(window "Grid|Editor|Widgets|LookAndFeel|Lv2")
set(forbidden_Engine "Bank|Documents|Import|Processor|${window}")
set(forbidden_Bank "Documents|Import|Processor|${window}")
set(forbidden_Documents "Import|Processor|${window}")
set(forbidden_Import "Processor|${window}")
set(forbidden_Processor "${window}")
foreach(floor Grid Editor Widgets LookAndFeel)
    set(forbidden_${floor} "Lv2")
endforeach()

set(violations "")
foreach(floor Engine Bank Documents Import Processor Grid Editor Widgets LookAndFeel)
    file(GLOB files "${SOURCE_DIR}/${floor}/*.h" "${SOURCE_DIR}/${floor}/*.cpp")
    if(NOT files)
        string(APPEND violations "${SOURCE_DIR}/${floor}: no sources (a floor was renamed?)\n")
    endif()
    foreach(file ${files})
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${forbidden_${floor}})/")
        foreach(line ${includes})
            string(APPEND violations "${file}: ${line}\n")
        endforeach()
    endforeach()
endforeach()

# The engine is plain C++: not even the framework's headers.
file(GLOB engine_files "${SOURCE_DIR}/Engine/*.h" "${SOURCE_DIR}/Engine/*.cpp")
foreach(file ${engine_files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<(juce|Juce|JUCE)")
    foreach(line ${includes})
        string(APPEND violations "${file}: ${line}\n")
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "includes from a floor above:\n${violations}")
endif()
