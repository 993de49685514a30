# A demo session recorded through the trace driver and replayed through the
# replay driver, as a station's run is taken to a desk:
# 1. `talvane demo --fast --record` passes and leaves its bus trace;
# 2. `talvane demo --fast --replay` of that trace gives the same results table,
#    summary and JSON results (the bus times aside: a replay takes none);
# 3. a replay of the trace with one recorded line changed diverges at that call:
#    the report names its position, the recorded line and the line the demo made.
#
#   cmake -DPROGRAM=<talvane> -DWORK_DIR=<dir> [-DWINDOWS=ON -DEMULATOR=<wine>] -P DemoReplay.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../support/TraceHelpers.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
foreach(name recorded replayed edited)
  native(${WORK_DIR}/${name}.json ${name}_json)
endforeach()
native(${WORK_DIR}/demo.trace trace)
native(${WORK_DIR}/edited.trace edited)
native(${WORK_DIR}/divergence.txt report)

# Times go (the bus times, the record's time stamp and run time), and what
# ran (the header and the record's station: the recording names itself);
# everything else must be as recorded.
function(without_bus_times text out)
  string(REGEX REPLACE "^talvane demo: [^\n]*\n" "talvane demo: _\n" text "${text}")
  string(REGEX REPLACE "\"(time_s|tester_s|wall_s)\": [0-9.]+" "\"\\1\": _" text "${text}")
  string(REGEX REPLACE "\"(timestamp|station|id)\": \"[^\"]*\"" "\"\\1\": _" text "${text}")
  string(REGEX REPLACE "\\([0-9.]+ s on the tester\\)" "(_ s on the tester)" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_host(status recorded errors ${PROGRAM} demo --fast --record ${trace} --json ${recorded_json})
if(NOT status EQUAL 0 OR NOT recorded MATCHES "PASS: 57 of 57 passed")
  message(FATAL_ERROR "the recorded demo (exit ${status}):\n${recorded}${errors}")
endif()
file(STRINGS ${WORK_DIR}/demo.trace trace_lines)
list(LENGTH trace_lines calls)
if(calls LESS 100)
  message(FATAL_ERROR "the demo's trace holds ${calls} calls")
endif()

# A run where everything passed shows no failed driver call: the library's
# second closes of a descriptor (EDVR from the driver, as a real one answers)
# are marked with the call that closed it, and left out of --errors, which
# says there is no failed call and how many closes it left out.
run_host(status table errors ${PROGRAM} trace show ${trace})
string(REGEX MATCHALL "second close of descriptor [0-9]+, off line since call [0-9]+" second_closes "${table}")
list(LENGTH second_closes second_close_count)
run_host(errors_status errors_table errors ${PROGRAM} trace show --errors ${trace})
lines_of("${errors_table}" errors_rows)
list(LENGTH errors_rows errors_count)
if(NOT status EQUAL 0 OR second_close_count LESS 1 OR table MATCHES "\n!" OR NOT errors_status EQUAL 0
   OR NOT errors_count EQUAL 1
   OR NOT errors_table MATCHES ": no failed call in ${calls} calls \\(${second_close_count} second closes? of a descriptor already off line left out")
  message(FATAL_ERROR "trace show of an all-pass demo (exit ${status}, --errors ${errors_status}):\n${errors_table}"
    "${second_closes}")
endif()

run_host(status replayed errors ${PROGRAM} demo --fast --replay ${trace} --json ${replayed_json})
message("replayed demo, exit ${status}:\n${replayed}${errors}")
without_bus_times("${recorded}" recorded_text)
without_bus_times("${replayed}" replayed_text)
file(READ ${WORK_DIR}/recorded.json recorded_results)
file(READ ${WORK_DIR}/replayed.json replayed_results)
set(replayed_json_text "${replayed_results}")
without_bus_times("${recorded_results}" recorded_results)
without_bus_times("${replayed_results}" replayed_results)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT replayed_text STREQUAL recorded_text
   OR NOT replayed_results STREQUAL recorded_results
   OR NOT replayed MATCHES "^talvane demo: production test played back from the recording [^\n]*demo\\.trace, virtual time\n"
   OR NOT replayed_json_text MATCHES "\"station\": \"recording [^\"]*demo\\.trace\"")
  message(FATAL_ERROR "the replayed demo gave other results than the recorded one:\n${recorded}")
endif()

# One recorded line changed: the cell's system type.
set(index 0)
set(position 0)
set(edited_text "")
foreach(line IN LISTS trace_lines)
  math(EXPR index "${index} + 1")
  if(position EQUAL 0 AND line MATCHES "^ibwrt ([0-9]+) \"([^\"]*):CONF:CSYS GSM;")
    set(position ${index})
    string(FIND "${line}" "\t" tab)
    string(SUBSTRING "${line}" 0 ${tab} host_line)
    string(REPLACE ":CONF:CSYS GSM;" ":CONF:CSYS EGPRS;" line "${line}")
    string(REPLACE ":CONF:CSYS GSM;" ":CONF:CSYS EGPRS;" recorded_line "${host_line}")
  endif()
  string(APPEND edited_text "${line}\n")
endforeach()
if(position EQUAL 0)
  message(FATAL_ERROR "the demo's trace holds no GSM cell set-up")
endif()
file(WRITE ${WORK_DIR}/edited.trace "${edited_text}")
run_host(status output errors TALVANE_REPLAY_REPORT=${report}
  ${PROGRAM} demo --fast --replay ${edited} --json ${edited_json})
message("demo against the changed recording, exit ${status}:\n${output}${errors}")
set(expected "replay diverged at call ${position} (line ${position} of ${edited})\n  recorded: ${recorded_line}\n  host:     ${host_line}\n")
file(READ ${WORK_DIR}/divergence.txt report_text)
if(status EQUAL 0 OR NOT report_text STREQUAL expected)
  message(FATAL_ERROR "exit ${status}; the divergence report is\n${report_text}\nexpected\n${expected}")
endif()

# A recording whose tester answers with control bytes (a clear screen and a
# bell): the demo prints them escaped, never as they are.
file(READ ${WORK_DIR}/demo.trace trace_text)
string(REPLACE "\"TALVANE,SIMULATED TESTER" "\"\\x1b[2J\\x07TALVANE,SIMULATED TESTER" crafted_text "${trace_text}")
file(WRITE ${WORK_DIR}/crafted.trace "${crafted_text}")
native(${WORK_DIR}/crafted.trace crafted)
run_host(status output errors ${PROGRAM} demo --fast --replay ${crafted})
string(ASCII 27 escape)
string(FIND "${output}" "${escape}" raw_escape)
if(NOT raw_escape EQUAL -1 OR NOT output MATCHES "\ntester: \\\\x1b\\[2J\\\\x07TALVANE,SIMULATED TESTER")
  message(FATAL_ERROR "the tester's control bytes reached the output as they are (exit ${status}):\n${output}")
endif()
