# One host session through the trace driver over the simulated station, then
# through the replay driver, as a station and a desk would run it:
# 1. traced: the trace holds one line per driver call and its transcript part
#    equals the simulated bus's own transcript (its sleeps aside) line for line;
# 2. replayed: the same host gets the same results and exit status with no
#    tester at all;
# 3. replayed with one changed line: that call fails with ENOL and the report,
#    on standard error and in TALVANE_REPLAY_REPORT, names its position and both lines;
# 4. `talvane replay` counts the calls; `talvane trace show` marks the failures,
#    --errors keeps them with their neighbours, --csv gives one row a call,
#    --json one object a call.
#
#   cmake -DHOST=<station_host> -DPROGRAM=<talvane> -DTRACE_DRIVER=<so> -DREPLAY_DRIVER=<so>
#         -DBUS_DRIVER=<so> -DWORK_DIR=<dir> [-DWINDOWS=ON -DEMULATOR=<wine>] -P TraceSession.cmake
#
# For a Windows build the programs run under the emulator and get every path
# on wine's drive Z: (the root folder); their line ends are read as "\n".

include(${CMAKE_CURRENT_LIST_DIR}/../support/TraceHelpers.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(trace_file ${WORK_DIR}/session.trace)
set(bus_file ${WORK_DIR}/bus.transcript)
set(report_file ${WORK_DIR}/divergence.txt)
native(${trace_file} trace)
native(${bus_file} bus)
native(${report_file} report)
native(${TRACE_DRIVER} TRACE_DRIVER)
native(${REPLAY_DRIVER} REPLAY_DRIVER)
native(${BUS_DRIVER} BUS_DRIVER)
# The session ends in a read with nothing to send: a failure in the trace.
set(session "*IDN?" ":CONF:CSYS GSM" ":SYST:ERR?" read)

# 1. Traced over the simulated station.
run_host(traced_status traced_output traced_errors
  TALVANE_GPIB_LIBRARY=${TRACE_DRIVER} TALVANE_TRACE_TARGET=${BUS_DRIVER} TALVANE_TRACE_FILE=${trace}
  ${HOST} --station --transcript ${bus} ${session})
message("traced host, exit ${traced_status}:\n${traced_output}${traced_errors}")
if(NOT traced_status STREQUAL "1" OR NOT traced_output MATCHES "\\*IDN\\? -> 1 \"TALVANE,SIMULATED TESTER")
  message(FATAL_ERROR "the traced host did not get the tester's identity and the failed read")
endif()
file(READ ${trace_file} trace_text)
file(READ ${bus_file} bus_text)
lines_of("${trace_text}" trace_lines)
lines_of("${bus_text}" bus_lines)
set(calls "")
foreach(line IN LISTS bus_lines)
  if(NOT line MATCHES "^(sleep|sleepex|msgbox) ")
    list(APPEND calls "${line}")
  endif()
endforeach()
set(transcript_part "")
foreach(line IN LISTS trace_lines)
  string(FIND "${line}" "\t" tab)
  if(tab LESS 1)
    message(FATAL_ERROR "a trace line without its fields: ${line}")
  endif()
  string(SUBSTRING "${line}" 0 ${tab} call)
  list(APPEND transcript_part "${call}")
endforeach()
list(LENGTH calls call_count)
list(LENGTH transcript_part trace_count)
if(NOT trace_count EQUAL call_count)
  message(FATAL_ERROR "the trace holds ${trace_count} lines for ${call_count} driver calls")
endif()
if(NOT transcript_part STREQUAL calls)
  message(FATAL_ERROR "the trace's calls differ from the bus transcript:\n${trace_text}\n--- bus:\n${bus_text}")
endif()
if(NOT trace_text MATCHES "ibrd 1 100 ERR EABO\tibsta 0xc100\tiberr EABO\tibcntl 0\t[0-9]+ us\t[0-9-]+ [0-9:]+\\.[0-9][0-9][0-9]\n")
  message(FATAL_ERROR "the failed read is not traced with its status words, duration and time")
endif()

# 2. Replayed with no tester: the same results.
run_host(replayed_status replayed_output replayed_errors
  TALVANE_GPIB_LIBRARY=${REPLAY_DRIVER} TALVANE_REPLAY_FILE=${trace} ${HOST} ${session})
if(NOT replayed_status STREQUAL traced_status OR NOT replayed_output STREQUAL traced_output)
  message(FATAL_ERROR "the replay gave other results (exit ${replayed_status}):\n${replayed_output}${replayed_errors}")
endif()
if(NOT replayed_errors STREQUAL "")
  message(FATAL_ERROR "the faithful replay reported: ${replayed_errors}")
endif()

# 3. One changed line: ENOL at that call, reported with its position.
list(FIND transcript_part "ibwrt 1 \":CONF:CSYS GSM\"" changed_index)
math(EXPR position "${changed_index} + 1")
run_host(changed_status changed_output changed_errors
  TALVANE_GPIB_LIBRARY=${REPLAY_DRIVER} TALVANE_REPLAY_FILE=${trace} TALVANE_REPLAY_REPORT=${report}
  ${HOST} "*IDN?" ":CONF:CSYS EGPRS" ":SYST:ERR?" read)
message("host with a changed line, exit ${changed_status}:\n${changed_output}${changed_errors}")
if(NOT changed_output MATCHES "\\*IDN\\? -> 1 \"TALVANE[^\n]*\n:CONF:CSYS EGPRS -> 0\n")
  message(FATAL_ERROR "the changed line did not fail where it left the recording")
endif()
set(expected_report "replay diverged at call ${position} (line ${position} of ${trace})\n  recorded: ibwrt 1 \":CONF:CSYS GSM\"\n  host:     ibwrt 1 \":CONF:CSYS EGPRS\"\n")
file(READ ${report_file} report_text)
if(NOT report_text STREQUAL expected_report)
  message(FATAL_ERROR "the divergence report is\n${report_text}\nexpected\n${expected_report}")
endif()
string(FIND "${changed_errors}" "${expected_report}" on_stderr)
if(on_stderr LESS 0)
  message(FATAL_ERROR "the divergence report is not on standard error")
endif()

# 4. The program's view of the recording.
run_host(status output errors ${PROGRAM} replay ${trace})
if(NOT status EQUAL 0 OR NOT output MATCHES ": ${trace_count} calls, each replays to its recorded result\n$")
  message(FATAL_ERROR "talvane replay (exit ${status}): ${output}${errors}")
endif()

run_host(status table errors ${PROGRAM} trace show ${trace})
message("talvane trace show:\n${table}${errors}")
lines_of("${table}" table_lines)
list(LENGTH table_lines table_count)
math(EXPR expected_rows "${trace_count} + 1")
if(NOT status EQUAL 0 OR NOT table_count EQUAL expected_rows)
  message(FATAL_ERROR "talvane trace show gave ${table_count} lines for ${trace_count} calls and a header")
endif()
# The byte count (ibcntl) stands before the duration: 0 for the failed read,
# the line's length for a write.
if(NOT table MATCHES "^ +#  time +call +bytes +status  error  ibcntl  duration\n"
   OR NOT table MATCHES "\n! +[0-9]+  [0-9-]+ [0-9:.]+  ibrd 1 100 +0xc100  EABO +0  +[0-9]+ us\n"
   OR NOT table MATCHES "\n  +[0-9]+  [0-9-]+ [0-9:.]+  ibwrt 1 +\":SYST:ERR\\?\" +0x2100 +10  +[0-9]+ us\n")
  message(FATAL_ERROR "the table does not mark the failed read, or lacks the bytes or byte count of a write")
endif()
# The calls numbered as the divergence report counts them: the changed write
# at its position.
if(NOT table MATCHES "\n +${position}  [0-9-]+ [0-9:.]+  ibwrt 1 +\":CONF:CSYS GSM\"")
  message(FATAL_ERROR "the table does not number the calls as the divergence report (call ${position})")
endif()
# The library's second close of a descriptor: not marked failed, the first
# close named by its number.
string(REGEX MATCH "\n +([0-9]+)  [^\n]*ibonl 1 0 +0x0100 [^\n]*\n  +[0-9]+  [^\n]*ibonl 1 0 +0x8100  EDVR +[0-9]+  +[0-9]+ us  second close of descriptor 1, off line since call ([0-9]+)\n"
  second_close "${table}")
if(second_close STREQUAL "" OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
  message(FATAL_ERROR "the second close of descriptor 1 is not marked with the call that closed it")
endif()

run_host(status errors_table errors ${PROGRAM} trace show --errors ${trace})
message("talvane trace show --errors:\n${errors_table}")
if(NOT errors_table MATCHES "\n  [^\n]*ibrd 1 100 +\"0,[^\n]*\n! [^\n]*ibrd 1 100 +0xc100  EABO[^\n]*\n  [^\n]*ibonl 1 0 +0x0100"
   OR errors_table MATCHES "IDN" OR errors_table MATCHES "EDVR")
  message(FATAL_ERROR "--errors does not give the failed read between its neighbours alone")
endif()
run_host(status all_errors errors ${PROGRAM} trace show --all-errors ${trace})
if(NOT status EQUAL 0 OR NOT all_errors MATCHES "EABO" OR NOT all_errors MATCHES "ibonl 1 0 +0x8100  EDVR [^\n]*second close")
  message(FATAL_ERROR "--all-errors does not keep the second closes:\n${all_errors}")
endif()

run_host(status csv errors ${PROGRAM} trace show --csv ${trace})
lines_of("${csv}" csv_lines)
list(LENGTH csv_lines csv_count)
list(GET csv_lines 0 header)
if(NOT status EQUAL 0 OR NOT csv_count EQUAL expected_rows
   OR NOT header STREQUAL "call,time,function,arguments,bytes,ibsta,iberr,ibcntl,duration_us,closed_by_call")
  message(FATAL_ERROR "--csv gave ${csv_count} lines for ${trace_count} calls and a header:\n${csv}")
endif()
if(NOT csv MATCHES "\n[0-9]+,[^,]+,ibrd,1 100,,0xc100,EABO,0,[0-9]+,\n")
  message(FATAL_ERROR "--csv lacks the failed read as a row")
endif()
# A second close names the call that closed the descriptor first, as the
# table's note does.
string(REGEX MATCH "second close of descriptor 1, off line since call ([0-9]+)" table_close "${table}")
set(table_closed_by ${CMAKE_MATCH_1})
if(NOT csv MATCHES "\n[0-9]+,[^,]+,ibonl,1 0,,0x8100,EDVR,[0-9]+,[0-9]+,${table_closed_by}\n"
   OR csv MATCHES ",0x0100,,[0-9]+,[0-9]+,[0-9]+\n")
  message(FATAL_ERROR "--csv does not mark the second close as the table does (call ${table_closed_by}):\n${csv}")
endif()
# RFC 4180: a field with a double quote in quotes, the quote doubled, and no
# backslash before it.
if(NOT csv MATCHES ",ibrd,1 100,\"0,\"\"No error\"\"\\\\n\",0x2100,")
  message(FATAL_ERROR "--csv does not quote the reply that holds double quotes as CSV does:\n${csv}")
endif()

run_host(status json errors ${PROGRAM} trace show --json ${trace})
string(JSON json_count ERROR_VARIABLE invalid LENGTH "${json}")
if(invalid OR NOT json_count EQUAL trace_count OR NOT json MATCHES "\"closed_by_call\": [0-9]+")
  message(FATAL_ERROR "--json is not an array of ${trace_count} calls with the second closes: ${invalid}")
endif()
# The status word in the table's base: hex text, as the table and CSV give it.
if(NOT json MATCHES "\"ibsta\": \"0xc100\"" OR json MATCHES "\"ibsta\": [0-9]")
  message(FATAL_ERROR "--json does not give ibsta in hex as the table does")
endif()

# --errors on a trace without a failed call says so, and of the second closes
# it leaves out; CSV and JSON keep their header and empty array and say it on
# standard error.
set(clean_file ${WORK_DIR}/clean.trace)
native(${clean_file} clean)
file(WRITE ${clean_file} "ibwrt 1 \"A\"\tibsta 0x2100\tibcntl 5\t10 us\t2026-12-23 19:20:01.000\nibonl 1 0\tibsta 0x0100\tibcntl 0\t10 us\t2026-12-23 19:20:01.000\n"
  "ibonl 1 0 ERR EDVR\tibsta 0x8100\tiberr EDVR\tibcntl 0\t10 us\t2026-12-23 19:20:01.000\n")
run_host(status clean_table errors ${PROGRAM} trace show --errors ${clean})
if(NOT status EQUAL 0 OR NOT clean_table MATCHES "^[^\n]*clean.trace: no failed call in 3 calls \\(1 second close of a descriptor already off line left out: --all-errors shows them\\)\n$")
  message(FATAL_ERROR "--errors on a clean trace (exit ${status}):\n${clean_table}${errors}")
endif()
run_host(status clean_csv errors ${PROGRAM} trace show --errors --csv ${clean})
if(NOT status EQUAL 0 OR NOT clean_csv STREQUAL "call,time,function,arguments,bytes,ibsta,iberr,ibcntl,duration_us,closed_by_call\n"
   OR NOT errors MATCHES "no failed call in 3 calls")
  message(FATAL_ERROR "--errors --csv on a clean trace (exit ${status}):\n${clean_csv}${errors}")
endif()
run_host(status clean_json errors ${PROGRAM} trace show --errors --json ${clean})
if(NOT status EQUAL 0 OR NOT clean_json STREQUAL "[]\n" OR NOT errors MATCHES "no failed call in 3 calls")
  message(FATAL_ERROR "--errors --json on a clean trace (exit ${status}):\n${clean_json}${errors}")
endif()

# Failures apart from each other: each with its neighbours, the calls between left out.
set(apart_file ${WORK_DIR}/apart.trace)
native(${apart_file} apart)
set(ok "\tibsta 0x2100\tibcntl 5\t10 us\t2026-12-23 19:20:01.000\n")
set(failed "\tibsta 0x8100\tiberr ENOL\tibcntl 0\t10 us\t2026-12-23 19:20:02.000\n")
file(WRITE ${apart_file} "ibwrt 1 \"A\"${ok}ibwrt 1 \"B\"${ok}ibwrt 1 \"C\" ERR ENOL${failed}ibwrt 1 \"D\"${ok}"
  "ibwrt 1 \"E\"${ok}ibwrt 1 \"F\"${ok}ibwrt 1 \"G\" ERR ENOL${failed}")
run_host(status apart_table errors ${PROGRAM} trace show --errors ${apart})
string(REGEX MATCHALL "(\"[A-G]\"|\n  \\.\\.\\.\n)" apart_rows "${apart_table}")
string(REPLACE "\n" "" apart_rows "${apart_rows}")
string(REPLACE "\"" "" apart_rows "${apart_rows}")
if(NOT status EQUAL 0 OR NOT apart_rows STREQUAL "B;C;D;  ...;F;G")
  message(FATAL_ERROR "--errors on failures apart gave:\n${apart_table}")
endif()
native(${WORK_DIR}/no-such.trace missing)
run_host(status output errors ${PROGRAM} trace show ${missing})
if(NOT status EQUAL 1 OR NOT errors MATCHES "cannot read")
  message(FATAL_ERROR "a missing trace gave exit ${status}: ${errors}")
endif()

# What is no recording is refused alike by trace show (1), replay (2) and the
# replay driver (every call EDVR, said once): a missing file, an empty one, a
# folder, a line longer than any the trace driver writes (quoted in part
# only), a reader's ibcntl that is not the count of its bytes (replay: 1).
file(WRITE ${WORK_DIR}/empty.trace "# nothing but a comment\n\n")
string(REPEAT "\\x00" 1100000 long_bytes)
file(WRITE ${WORK_DIR}/long.trace "ibrd 1 2000000 \"${long_bytes}\"${ok}")
file(MAKE_DIRECTORY ${WORK_DIR}/folder.trace)
foreach(case "no-such.trace;cannot read" "empty.trace;holds no driver call" "folder.trace;not a regular file"
              "long.trace;line 1: longer than the [0-9]+ bytes of a trace line: \"ibrd 1 2000000 ")
  list(GET case 0 name)
  list(GET case 1 why)
  native(${WORK_DIR}/${name} path)
  run_host(show_status output show_errors ${PROGRAM} trace show ${path})
  run_host(replay_status output replay_errors ${PROGRAM} replay ${path})
  run_host(host_status host_output host_errors TALVANE_GPIB_LIBRARY=${REPLAY_DRIVER} TALVANE_REPLAY_FILE=${path}
    ${HOST} "*IDN?")
  string(REGEX MATCHALL "talvane replay: " told "${host_errors}")
  list(LENGTH told told_count)
  string(LENGTH "${show_errors}${replay_errors}${host_errors}" said)
  if(NOT show_status EQUAL 1 OR NOT replay_status EQUAL 2 OR NOT show_errors MATCHES "${why}"
     OR NOT replay_errors MATCHES "${why}" OR NOT host_errors MATCHES "${why}" OR NOT told_count EQUAL 1
     OR NOT host_status EQUAL 1 OR said GREATER 2000)
    message(FATAL_ERROR "${name}: trace show exit ${show_status}, replay exit ${replay_status}, host exit ${host_status}:\n"
      "${show_errors}${replay_errors}${host_output}${host_errors}")
  endif()
endforeach()
file(WRITE ${WORK_DIR}/miscounted.trace "ibrd 1 100 \"AB\"\tibsta 0x2100\tibcntl 5\t10 us\t2026-12-23 19:20:01.000\n")
native(${WORK_DIR}/miscounted.trace miscounted)
run_host(status output errors ${PROGRAM} replay ${miscounted})
if(NOT status EQUAL 1 OR NOT errors MATCHES "at call 1 \\(line 1\\): ibcntl 5 for the 2 bytes the read received\n")
  message(FATAL_ERROR "a read whose ibcntl is not its count of bytes (exit ${status}): ${errors}")
endif()

# Neither driver waits on what is no regular file (a FIFO with no writer or
# reader would hold the host at its first call) nor keeps quiet about a trace
# it cannot write: each is said once and the host goes on.
if(NOT WINDOWS)
  execute_process(COMMAND mkfifo ${WORK_DIR}/fifo RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "mkfifo failed")
  endif()
  foreach(file ${WORK_DIR}/fifo /dev/full ${WORK_DIR}/folder.trace)
    run_host(status output errors TALVANE_GPIB_LIBRARY=${TRACE_DRIVER} TALVANE_TRACE_TARGET=${BUS_DRIVER}
      TALVANE_TRACE_FILE=${file} ${HOST} --station "*IDN?" "*IDN?")
    string(REGEX MATCHALL "talvane trace: cannot append to [^\n]*" told "${errors}")
    list(LENGTH told told_count)
    if(NOT status EQUAL 0 OR NOT told_count EQUAL 1 OR NOT output MATCHES "\\*IDN\\? -> 1 \"TALVANE")
      message(FATAL_ERROR "the trace into ${file} (exit ${status}):\n${output}${errors}")
    endif()
  endforeach()
  foreach(file ${WORK_DIR}/fifo /dev/zero)
    run_host(status output errors TALVANE_GPIB_LIBRARY=${REPLAY_DRIVER} TALVANE_REPLAY_FILE=${file} ${HOST} "*IDN?")
    if(NOT status EQUAL 1 OR NOT errors MATCHES "^talvane replay: cannot replay: cannot read ${file}: not a regular file\n$")
      message(FATAL_ERROR "the replay of ${file} (exit ${status}):\n${output}${errors}")
    endif()
  endforeach()
endif()

# Four hosts at once appending to one trace: every line whole, none lost.
set(many "")
foreach(i RANGE 1 60)
  list(APPEND many "*IDN?")
endforeach()
native(${WORK_DIR}/alone.trace alone)
native(${WORK_DIR}/shared.trace shared)
set(traced_host ${CMAKE_COMMAND} -E env TALVANE_GPIB_LIBRARY=${TRACE_DRIVER} TALVANE_TRACE_TARGET=${BUS_DRIVER})
run_host(status output errors TALVANE_GPIB_LIBRARY=${TRACE_DRIVER} TALVANE_TRACE_TARGET=${BUS_DRIVER}
  TALVANE_TRACE_FILE=${alone} ${HOST} --station ${many})
file(STRINGS ${WORK_DIR}/alone.trace alone_lines)
list(LENGTH alone_lines per_host)
# The commands of one execute_process run at the same time (as a pipeline).
execute_process(
  COMMAND ${traced_host} TALVANE_TRACE_FILE=${shared} ${EMULATOR} ${HOST} --station ${many}
  COMMAND ${traced_host} TALVANE_TRACE_FILE=${shared} ${EMULATOR} ${HOST} --station ${many}
  COMMAND ${traced_host} TALVANE_TRACE_FILE=${shared} ${EMULATOR} ${HOST} --station ${many}
  COMMAND ${traced_host} TALVANE_TRACE_FILE=${shared} ${EMULATOR} ${HOST} --station ${many}
  OUTPUT_QUIET TIMEOUT 120)
math(EXPR all "4 * ${per_host}")
run_host(status output errors ${PROGRAM} replay ${shared})
if(NOT status EQUAL 0 OR NOT output MATCHES ": ${all} calls,")
  message(FATAL_ERROR "four hosts appending to one trace, ${per_host} calls each, left (exit ${status}): ${output}${errors}")
endif()

# A target that cannot be loaded, or the trace driver itself: every call fails
# as with a missing driver (ERR, EDVR, the system's code in ibcntl), is traced,
# and standard error says why once.
foreach(target ${WORK_DIR}/no-such-driver ${TRACE_DRIVER})
  native(${WORK_DIR}/no-target.trace no_target)
  file(REMOVE ${WORK_DIR}/no-target.trace)
  run_host(status output errors TALVANE_GPIB_LIBRARY=${TRACE_DRIVER} TALVANE_TRACE_TARGET=${target}
    TALVANE_TRACE_FILE=${no_target} ${HOST} "*IDN?")
  file(READ ${WORK_DIR}/no-target.trace no_target_text)
  string(REGEX MATCHALL "talvane trace: " told "${errors}")
  list(LENGTH told told_count)
  if(NOT status EQUAL 1 OR NOT output MATCHES "^connect -> 0\n" OR NOT told_count EQUAL 1
     OR NOT no_target_text MATCHES "^ibdev 0 4 0 12 1 0 ERR EDVR\tibsta 0x8000\tiberr EDVR\tibcntl [0-9]+\tud -1\t")
    message(FATAL_ERROR "the trace over ${target} (exit ${status}):\n${output}${errors}\n${no_target_text}")
  endif()
endforeach()
