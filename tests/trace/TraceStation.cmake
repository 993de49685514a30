# The C host of a station (host/sim_host.c) traced through the trace driver
# over the simulated station driver, then replayed with no station:
# 1. traced: the host gets the tester's identity and options; the trace holds
#    one line per driver call, and its calls are the exchange on the bus;
# 2. replayed: the same output and exit status;
# 3. replayed with one changed query: the host gets no reply there, and the
#    report on standard error names the position and both lines.
#
#   cmake -DHOST=<sim_host> -DTRACE_DRIVER=<face> -DREPLAY_DRIVER=<face> -DSTATION_DRIVER=<face>
#         -DWORK_DIR=<dir> [-DWINDOWS=ON -DEMULATOR=<wine>] -P TraceStation.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../support/TraceHelpers.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
native(${WORK_DIR}/station.trace trace)
native(${TRACE_DRIVER} TRACE_DRIVER)
native(${REPLAY_DRIVER} REPLAY_DRIVER)
native(${STATION_DRIVER} STATION_DRIVER)

run_host(traced_status traced_output errors TALVANE_GPIB_LIBRARY=${TRACE_DRIVER}
  TALVANE_TRACE_TARGET=${STATION_DRIVER} TALVANE_TRACE_FILE=${trace} TALVANE_SIM_TIME=virtual ${HOST} "*OPT?")
message("traced host, exit ${traced_status}:\n${traced_output}${errors}")
if(NOT traced_status EQUAL 0 OR NOT traced_output STREQUAL "TALVANE,SIMULATED TESTER,0,1.0\nGSM,GPRS,EDGE\n")
  message(FATAL_ERROR "the traced host did not get the tester's identity and options")
endif()
file(READ ${WORK_DIR}/station.trace trace_text)
lines_of("${trace_text}" trace_lines)
set(calls "")
foreach(line IN LISTS trace_lines)
  if(NOT line MATCHES "^(ib[a-z]+ [^\t]*)\tibsta 0x[0-9a-f]+\t.*\t[0-9]+ us\t[0-9-]+ [0-9:]+\\.[0-9][0-9][0-9]$")
    message(FATAL_ERROR "not one trace line: ${line}")
  endif()
  list(APPEND calls "${CMAKE_MATCH_1}")
endforeach()
# The host's two queries, each a write and a read of its reply, between the
# open of address 4 and the library's close.
list(FIND calls "ibdev 0 4 0 12 1 0" open)
list(FIND calls "ibwrt 1 \"*OPT?\"" options)
list(GET calls -1 last)
math(EXPR read_options "${options} + 1")
list(GET calls ${read_options} options_reply)
if(NOT open EQUAL 0 OR options LESS 1 OR NOT options_reply STREQUAL "ibrd 1 100 \"GSM,GPRS,EDGE\\n\""
   OR NOT last STREQUAL "ibonl 0 0")
  message(FATAL_ERROR "the trace is not the host's exchange:\n${trace_text}")
endif()

run_host(status output errors TALVANE_GPIB_LIBRARY=${REPLAY_DRIVER} TALVANE_REPLAY_FILE=${trace} ${HOST} "*OPT?")
if(NOT status EQUAL traced_status OR NOT output STREQUAL traced_output OR NOT errors STREQUAL "")
  message(FATAL_ERROR "the replay gave other results (exit ${status}):\n${output}${errors}")
endif()

run_host(status output errors TALVANE_GPIB_LIBRARY=${REPLAY_DRIVER} TALVANE_REPLAY_FILE=${trace} ${HOST} ":SYST:ERR?")
message("host with a changed query, exit ${status}:\n${output}${errors}")
math(EXPR position "${options} + 1")
set(expected "replay diverged at call ${position} (line ${position} of ${trace})\n  recorded: ibwrt 1 \"*OPT?\"\n  host:     ibwrt 1 \":SYST:ERR?\"\n")
string(FIND "${errors}" "${expected}" found)
if(NOT status EQUAL 1 OR NOT output STREQUAL "TALVANE,SIMULATED TESTER,0,1.0\n" OR found LESS 0)
  message(FATAL_ERROR "the changed query did not diverge with its report:\n${expected}")
endif()
