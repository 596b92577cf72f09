# Cross-building for Windows x64 on Debian with MinGW-w64 (GCC with posix threads):
#   cmake -S . -B build-windows --toolchain cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DBRINDLE_WINDOWS_DEPS=<prefix of the cross-built image libraries>
# scripts/build-windows.sh does all of it. Programs (juceaide, Wine) come from the build machine;
# libraries and headers only from the MinGW sysroot and the image-library prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRINDLE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRINDLE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRINDLE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRINDLE_MINGW_TRIPLE}-windres)

# Where the static libpng, libjpeg (and their headers) were installed.
set(BRINDLE_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-built image libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRINDLE_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${BRINDLE_MINGW_TRIPLE})
if(BRINDLE_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH "${BRINDLE_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's JUCE: its CMake helpers and juceaide are native tools, which is what a cross-build needs.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE CMake package")

# Static: the DLL and the programs import only Windows' own DLLs, no MinGW runtime beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine (CTest and GoogleTest's discovery both go through it), in a Wine
# prefix of the build tree's own (scripts/windows-check.sh makes it), without Wine's debug output.
find_program(BRINDLE_WINE wine)
if(BRINDLE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" WINEDEBUG=-all
                                      "WINEDLLOVERRIDES=mscoree,mshtml=" "${BRINDLE_WINE}")
endif()
