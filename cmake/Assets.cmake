# Every shipped file under Resources/ becomes one binary-data target.
file(GLOB BRINDLE_RESOURCE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Resources/*")
if(BRINDLE_RESOURCE_FILES)
    juce_add_binary_data(BrindleBinaryData
        HEADER_NAME BinaryData.h
        NAMESPACE BinaryData
        SOURCES ${BRINDLE_RESOURCE_FILES})
    target_link_libraries(Brindle PRIVATE BrindleBinaryData)
endif()
