# Runs `talvane shell` with its commands on standard input, as a station's
# script pipes them, and checks the exit status, standard output and standard
# error.
#
#   cmake -DPROGRAM=<talvane> -DARGUMENTS=<arguments, with shell> -DWORK_DIR=<dir> -DNAME=<test>
#         -DINPUT=<line;line...> -DEXPECTED_EXIT=<n> -DEXPECTED_OUTPUT=<regex> [-DEXPECTED_ERRORS=<regex>]
#         [-DEMULATOR=<wine>] -P ShellRun.cmake

file(MAKE_DIRECTORY ${WORK_DIR})
set(input_file ${WORK_DIR}/${NAME}.input)
string(REPLACE ";" "\n" text "${INPUT}")
file(WRITE ${input_file} "${text}\n")

execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGUMENTS} INPUT_FILE ${input_file}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
# Text written on Windows ends its lines in CR LF.
string(REPLACE "\r\n" "\n" output "${output}")
string(REPLACE "\r\n" "\n" errors "${errors}")
message("standard output:\n${output}standard error:\n${errors}")
if(NOT status STREQUAL EXPECTED_EXIT)
  message(FATAL_ERROR "talvane shell exited with ${status}, expected ${EXPECTED_EXIT}")
endif()
if(NOT output MATCHES "${EXPECTED_OUTPUT}")
  message(FATAL_ERROR "the standard output does not match: ${EXPECTED_OUTPUT}")
endif()
if(DEFINED EXPECTED_ERRORS AND NOT errors MATCHES "${EXPECTED_ERRORS}")
  message(FATAL_ERROR "the standard error does not match: ${EXPECTED_ERRORS}")
endif()
