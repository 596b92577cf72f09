# Unit tests: every folder under Tests/ (but Support and Host) becomes one GoogleTest
# executable named after it. JUCE's module code is compiled once, inside the Brindle target;
# the tests link that library and borrow its include directories and definitions.
include("${CMAKE_SOURCE_DIR}/cmake/TestFramework.cmake")

set(BRINDLE_TEST_ROOT "${CMAKE_SOURCE_DIR}/Tests")

function(brindle_add_unit_tests name)
    add_executable(${name} ${ARGN} "${BRINDLE_TEST_ROOT}/Support/TestMain.cpp")
    brindle_borrow_plugin_settings(${name})
    target_include_directories(${name} PRIVATE "${BRINDLE_TEST_ROOT}")
    target_link_libraries(${name} PRIVATE Brindle GTest::gtest brindle_warnings)
    set(lock "")
    # The clipboard tests and the tests that put windows on the display share the display: its
    # selection and its one keyboard focus. Two of them at once would take these from each other.
    if(name MATCHES "^(DataTests|GridTests|EditorTests|Lv2Tests)$")
        set(lock RESOURCE_LOCK x_display)
    endif()
    if(WIN32)
        brindle_add_wine_test(${name} "unit" ${lock})
        return()
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 120
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "unit" TIMEOUT 600 ${lock})
endfunction()

# A Windows build (run under Wine, without an X server) has the areas that need no display, and
# <Name>WindowsTests.cpp in place of the tests that make POSIX file-system entries (FIFOs, links).
set(skipped_areas "^(Support|Host|Fuzz|Engine)$")
if(WIN32)
    set(skipped_areas "^(Support|Host|Fuzz|Engine|Editor|Grid|RealTime|Lv2)$")
endif()

file(GLOB BRINDLE_TEST_DIRS LIST_DIRECTORIES true "${BRINDLE_TEST_ROOT}/*")
foreach(dir ${BRINDLE_TEST_DIRS})
    get_filename_component(area "${dir}" NAME)
    if(IS_DIRECTORY "${dir}" AND NOT area MATCHES "${skipped_areas}")
        file(GLOB area_sources CONFIGURE_DEPENDS "${dir}/*.cpp")
        if(WIN32)
            list(FILTER area_sources EXCLUDE REGEX "/(RegularFileTests|NotAFileLoadTests|AtomicFileFailureTests)\\.cpp$")
        else()
            list(FILTER area_sources EXCLUDE REGEX "WindowsTests\\.cpp$")
        endif()
        if(area_sources)
            brindle_add_unit_tests(${area}Tests ${area_sources})
        endif()
        if(area STREQUAL "Lv2" AND TARGET Brindle_LV2)
            # The wrapper's instance and window, compiled in and driven directly, with a window on
            # the display as their parent.
            set(lv2_wrapper_sources ${BRINDLE_LV2_SOURCES})
            list(FILTER lv2_wrapper_sources EXCLUDE REGEX "Entry\\.cpp$")
            find_package(X11 REQUIRED)
            target_sources(Lv2Tests PRIVATE ${lv2_wrapper_sources} "${BRINDLE_TEST_ROOT}/Support/X11Setup.cpp")
            target_compile_definitions(Lv2Tests PRIVATE BRINDLE_LV2_URI="${BRINDLE_LV2_URI}")
            target_link_libraries(Lv2Tests PRIVATE PkgConfig::LV2 X11::X11)
        endif()
        if(area STREQUAL "Editor")
            # The focus tests put the window on the display, through Xlib's error handler.
            find_package(X11 REQUIRED)
            target_sources(EditorTests PRIVATE "${BRINDLE_TEST_ROOT}/Support/X11Setup.cpp")
            target_link_libraries(EditorTests PRIVATE X11::X11)
        endif()
    endif()
endforeach()

# The real-time tests also run the built LV2 library's audio callback, loaded as a host loads it.
if(TARGET Brindle_LV2 AND TARGET RealTimeTests)
    target_compile_definitions(RealTimeTests PRIVATE
        BRINDLE_LV2_BINARY_PATH="${BRINDLE_LV2_BUNDLE_DIR}/$<TARGET_FILE_NAME:Brindle_LV2>")
    target_link_libraries(RealTimeTests PRIVATE ${CMAKE_DL_LIBS})
    add_dependencies(RealTimeTests Brindle_LV2)
endif()

if(WIN32)
    # The host tests drive X and Linux hosts; the Windows renderer and bundle are checked under
    # Wine by scripts/windows-check.sh.
    return()
endif()

add_subdirectory("${BRINDLE_TEST_ROOT}/Host" "${CMAKE_BINARY_DIR}/Tests/Host")

# No floor of Source/ includes one above it.
add_test(NAME SourceFloors COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${CMAKE_SOURCE_DIR}/Source
                                   -P "${CMAKE_SOURCE_DIR}/cmake/CheckFloors.cmake")
set_tests_properties(SourceFloors PROPERTIES LABELS engine)

# The LV2 bundle's Turtle is valid LV2.
if(TARGET Brindle_LV2)
    add_test(NAME Lv2BundleValidates COMMAND "${CMAKE_COMMAND}"
                  -DBUNDLE_DIR=${CMAKE_BINARY_DIR}/Brindle_artefacts/$<CONFIG>/LV2/Brindle.lv2
                  -P "${CMAKE_SOURCE_DIR}/cmake/CheckLv2Bundle.cmake")
    set_tests_properties(Lv2BundleValidates PROPERTIES LABELS host)
endif()

# The committed factory banks are the generator script's output.
add_test(NAME FactoryBanksMatchTheirScript COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                                                   -DWORK_DIR=${CMAKE_BINARY_DIR}/factory-banks-check
                                                   -P "${CMAKE_SOURCE_DIR}/cmake/CheckFactoryBanks.cmake")
set_tests_properties(FactoryBanksMatchTheirScript PROPERTIES LABELS engine)
