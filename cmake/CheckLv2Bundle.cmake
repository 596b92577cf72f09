# The LV2 bundle's description against the LV2 vocabulary Debian installs (lv2_validate, from
# lv2-dev, runs sord_validate from sordi): any error fails; warnings are printed. Run as a test:
#   cmake -DBUNDLE_DIR=<build>/Brindle_artefacts/Release/LV2/Brindle.lv2 -P cmake/CheckLv2Bundle.cmake
find_program(lv2_validate lv2_validate)
find_program(sord_validate sord_validate)
if(NOT lv2_validate OR NOT sord_validate)
    message(FATAL_ERROR "lv2_validate needs lv2-dev and sordi (scripts/debian-packages.txt)")
endif()

file(GLOB turtle "${BUNDLE_DIR}/*.ttl")
if(NOT turtle)
    message(FATAL_ERROR "no Turtle in ${BUNDLE_DIR}: build Brindle_LV2 first")
endif()

execute_process(COMMAND "${lv2_validate}" ${turtle}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
# The validator names every file it reads; what it found is the rest.
string(REGEX REPLACE "(Reading|Skipping) file [^\n]*\n" "" errors "${errors}")
message("${output}${errors}")

string(REGEX MATCH "Found ([0-9]+) errors" summary "${output}${errors}")
if(NOT status EQUAL 0 OR NOT summary OR NOT CMAKE_MATCH_1 EQUAL 0)
    message(FATAL_ERROR "lv2_validate reports errors in ${BUNDLE_DIR} (exit status ${status})")
endif()
