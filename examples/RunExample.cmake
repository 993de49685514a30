# Runs an example host and checks its exit status and that its output holds a
# given text: cmake -DPROGRAM=<path> [-DARGUMENTS=<args>] -DEXPECTED_EXIT=<n> -DEXPECTED_OUTPUT=<regex>
# [-DEXPECTED_ERRORS=<regex>] -P RunExample.cmake
# The environment (the driver library to load) is the caller's. EMULATOR, when
# set, starts the program (wine for a Windows build).

execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGUMENTS} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status STREQUAL EXPECTED_EXIT)
  message(FATAL_ERROR "${PROGRAM} exited with ${status}, expected ${EXPECTED_EXIT}")
endif()
if(NOT output MATCHES "${EXPECTED_OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} output does not match: ${EXPECTED_OUTPUT}")
endif()
if(DEFINED EXPECTED_ERRORS AND NOT errors MATCHES "${EXPECTED_ERRORS}")
  message(FATAL_ERROR "${PROGRAM} standard error does not match: ${EXPECTED_ERRORS}")
endif()
