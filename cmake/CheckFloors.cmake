# The house has floors: the chip knows nothing of ours above it, the data layer nothing of the
# processor or the window, the processor nothing of the window. Run as a test:
#   cmake -DSOURCE_DIR=<repo>/Source -P cmake/CheckFloors.cmake
set(forbidden_Chip "Data|Processor|Grid|Editor|Widgets|LookAndFeel")
set(forbidden_Data "Processor|Grid|Editor|Widgets|LookAndFeel")
set(forbidden_Processor "Grid|Editor|Widgets|LookAndFeel")

set(violations "")
foreach(floor Chip Data Processor)
    file(GLOB files "${SOURCE_DIR}/${floor}/*.h" "${SOURCE_DIR}/${floor}/*.cpp")
    foreach(file ${files})
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${forbidden_${floor}})/")
        foreach(line ${includes})
            string(APPEND violations "${file}: ${line}\n")
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "includes from a floor above:\n${violations}")
endif()
