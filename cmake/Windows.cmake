# Windows builds (cross-built with cmake/toolchains/mingw-w64-x86_64.cmake): Debian's JUCE links
# the image libraries and zlib by itself on Linux only. Here they are the static libpng and
# libjpeg that scripts/build-windows.sh cross-builds, and the MinGW zlib.
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

add_library(brindle_windows_libraries INTERFACE)
target_link_libraries(brindle_windows_libraries INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)

target_link_libraries(Brindle PUBLIC brindle_windows_libraries)

