# Runs Steinberg's VST3 validator (extensive mode) on one bundle and fails on
# any ERROR line or a non-zero exit. Called by CTest:
#   cmake -DVALIDATOR=... -DBUNDLE=... -DWORK_DIR=... -P RunVst3Validator.cmake
# The validator lives outside the repository; without it the test is skipped
# (CTest matches the "skipped" line below).
if(NOT EXISTS "${VALIDATOR}")
    message("vst3-validator not found at ${VALIDATOR}: skipped")
    return()
endif()

get_filename_component(BUNDLE "${BUNDLE}" ABSOLUTE)

# The plug-ins read their layouts, presets and settings below these folders:
# give them empty ones of their own, never the user's.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home" "${WORK_DIR}/program")
set(ENV{HOME} "${WORK_DIR}/home")
set(ENV{TESSARIL_PROGRAM_FOLDER} "${WORK_DIR}/program")

execute_process(
    COMMAND "${VALIDATOR}" -e "${BUNDLE}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    TIMEOUT 900)
file(WRITE "${WORK_DIR}/validator.log" "${output}")

string(REGEX MATCHALL "[^\n]*ERROR[^\n]*" errors "${output}")
string(REGEX MATCH "Result: [^\n]*" summary "${output}")
if(NOT result EQUAL 0 OR errors)
    list(JOIN errors "\n" error_lines)
    message(FATAL_ERROR "vst3-validator -e ${BUNDLE}: exit ${result}\n${error_lines}\n${summary}\n"
                        "full log: ${WORK_DIR}/validator.log")
endif()
message("vst3-validator -e ${BUNDLE}: ${summary}")
