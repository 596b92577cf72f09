# Every shipped file under Resources/ becomes one binary-data target: the logo, and the factory
# banks (Resources/Factory/*.brall, written by scripts/factory-banks.py). Resources are found by
# their file names, so no two may share one.
file(GLOB BRINDLE_RESOURCE_FILES LIST_DIRECTORIES false CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/Resources/*" "${CMAKE_SOURCE_DIR}/Resources/Factory/*.brall")
if(BRINDLE_RESOURCE_FILES)
    juce_add_binary_data(BrindleBinaryData
        HEADER_NAME BinaryData.h
        NAMESPACE BinaryData
        SOURCES ${BRINDLE_RESOURCE_FILES})
    target_link_libraries(Brindle PRIVATE BrindleBinaryData)
endif()
