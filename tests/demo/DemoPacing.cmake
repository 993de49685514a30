# Runs the demo plan on every scenario the simulated station lists (talvane
# scenarios), unpaced and under status pacing at 1, 20 and 200 ms, through
# DemoRun.cmake: each paced run gives the same exit status and verdicts and
# takes no more bus time than the unpaced one. On the normal station the
# default pacing keeps what it gains: at most 82 % of the unpaced bus time
# (about 22 s against 28).
#
#   cmake -DPROGRAM=<talvane> -DDEMO_RUN=<DemoRun.cmake> -DWORK_DIR=<dir> [-DEMULATOR=<wine>] -P DemoPacing.cmake

cmake_minimum_required(VERSION 3.16)
set(paces "status:1;status:20;status:200")
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${EMULATOR} ${PROGRAM} scenarios RESULT_VARIABLE status OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "talvane scenarios exited with ${status}: ${errors}")
endif()
string(REGEX MATCHALL "(^|\n)[a-z0-9-]+" names "${listing}")
set(scenarios "")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  list(APPEND scenarios ${name})
endforeach()
list(LENGTH scenarios count)
if(count LESS 10 OR NOT "normal" IN_LIST scenarios OR NOT "no-attach" IN_LIST scenarios)
  message(FATAL_ERROR "talvane scenarios listed no scenarios of the station:\n${listing}")
endif()

foreach(scenario IN LISTS scenarios)
  # The scenario's own exit status, which every paced run must give too.
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} demo --fast --scenario ${scenario} RESULT_VARIABLE exit
    OUTPUT_QUIET ERROR_QUIET TIMEOUT 120)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DWORK_DIR=${WORK_DIR} -DSCENARIO=${scenario}
    -DEXPECTED_EXIT=${exit} "-DPACE=${paces}" "-DEMULATOR=${EMULATOR}" -P ${DEMO_RUN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 600)
  string(REGEX MATCHALL "[^\n]*ms of bus time paced[^\n]*" times "${errors}")
  foreach(line IN LISTS times)
    message("${line}")
    if(line MATCHES "^normal: ([0-9]+) ms of bus time paced \\(status:20\\), ([0-9]+) ms unpaced$")
      math(EXPR most "${CMAKE_MATCH_2} * 82 / 100")
      if(CMAKE_MATCH_1 GREATER most)
        message(FATAL_ERROR "paced at 20 ms the normal run took ${CMAKE_MATCH_1} ms of bus time, more than 82 % of "
          "the unpaced ${CMAKE_MATCH_2} ms")
      endif()
      set(normal_checked 1)
    endif()
  endforeach()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${scenario}:\n${output}${errors}")
  endif()
endforeach()

if(NOT normal_checked)
  message(FATAL_ERROR "no bus time of the normal run paced at 20 ms was reported")
endif()
