# What `cmake --install` puts where, relative to the prefix (/usr for the Debian package, which
# scripts/package-deb.sh makes from these rules): the bundles where hosts look for them, the
# standalone app and the renderer, the menu entry with its icon, and the examples.
set(artefacts "${CMAKE_BINARY_DIR}/Brindle_artefacts/$<CONFIG>")

# VST3 and LV2 folders are not multiarch: hosts search lib/vst3 and lib/lv2 under the prefix.
install(DIRECTORY "${artefacts}/VST3/Brindle.vst3" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${artefacts}/LV2/Brindle.lv2" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)

# Programs on the PATH have lower-case names.
install(PROGRAMS "$<TARGET_FILE:Brindle_Standalone>" DESTINATION bin RENAME brindle)
install(TARGETS brindle-render RUNTIME DESTINATION bin)

install(FILES "${CMAKE_SOURCE_DIR}/packaging/brindle.desktop" DESTINATION share/applications)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/brindle.svg" DESTINATION share/icons/hicolor/scalable/apps)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/brindle.1" DESTINATION share/man/man1)

install(FILES "${CMAKE_SOURCE_DIR}/examples/README.md" "${CMAKE_SOURCE_DIR}/examples/demo.mid"
              "${CMAKE_SOURCE_DIR}/examples/demo.brall" "${CMAKE_SOURCE_DIR}/examples/make_demo.py"
        DESTINATION share/doc/brindle/examples)
