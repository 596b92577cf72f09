# The committed factory banks are exactly what scripts/factory-banks.py writes: no bank edited by
# hand, none missing, none left over. Run as a test:
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch folder> -P cmake/CheckFactoryBanks.cmake
find_program(PYTHON3 python3 REQUIRED)
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${PYTHON3}" "${SOURCE_DIR}/scripts/factory-banks.py" "${WORK_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "scripts/factory-banks.py failed (${status})")
endif()

file(GLOB written RELATIVE "${WORK_DIR}" "${WORK_DIR}/*.brall")
file(GLOB committed RELATIVE "${SOURCE_DIR}/Resources/Factory" "${SOURCE_DIR}/Resources/Factory/*.brall")
list(SORT written)
list(SORT committed)
if(NOT written STREQUAL committed)
    message(FATAL_ERROR "the script writes [${written}], Resources/Factory holds [${committed}]")
endif()

foreach(bank ${written})
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK_DIR}/${bank}" "${SOURCE_DIR}/Resources/Factory/${bank}"
                    RESULT_VARIABLE different)
    if(different)
        message(FATAL_ERROR "Resources/Factory/${bank} is not what scripts/factory-banks.py writes: run the script")
    endif()
endforeach()
