# Warnings for our own sources only: JUCE's code is compiled inside our targets too,
# and GCC 12 warns about some of it, so -Werror is never applied to the module sources.
set(BRINDLE_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wnull-dereference -Wdouble-promotion)

add_library(brindle_warnings INTERFACE)
target_compile_options(brindle_warnings INTERFACE ${BRINDLE_WARNING_FLAGS})

# Applies the warning set (and -Werror where asked for) to a list of our source files.
function(brindle_strict_sources)
    set(flags ${BRINDLE_WARNING_FLAGS})
    if(BRINDLE_WERROR)
        list(APPEND flags -Werror)
    endif()
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()

option(BRINDLE_WERROR "Treat warnings in our own sources as errors" ON)
