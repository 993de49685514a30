# Runs `talvane demo --fast` on one scenario of the simulated station, as a
# station's script would, and checks what it leaves: the exit status, the
# summary line, the results record (valid, every measurement of the plan, the
# verdicts and bus times expected) and the bus transcript.
#
#   cmake -DPROGRAM=<talvane> -DWORK_DIR=<dir> -DSCENARIO=<name> -DEXPECTED_EXIT=<n>
#         [-DEXPECTED_OUTPUT=<regex>] [-DEXPECTED_FAILED=<n>]
#         [-DEXPECT=key=state;...] [-DBOUNDS=key=most_ms;...] [-DPACE=<--pace value>] [-DEMULATOR=<wine>]
#         -P DemoRun.cmake
#
# With PACE (a --pace value, or a list of them) the plan runs once more under
# each status pacing, which must give every measurement the same verdict and
# take no more bus time (the record's tester_s) than the unpaced run; the
# record of each is left as SCENARIO-paced-VALUE.json, the colon written as
# an underscore.
#
# States are pass, fail, no result and not run (a blank is written as an
# underscore here): the record's result, or for a failed one without a value
# its error.

# A time of the record (seconds to the millisecond, as CMake reads the number:
# 12.345000000000001 or 0.28999999999999998) in whole milliseconds.
function(milliseconds_of seconds out)
  string(REGEX MATCH "^([0-9]+)\\.?([0-9]*)$" whole "${seconds}")
  if(NOT whole)
    message(FATAL_ERROR "${seconds} is no time in seconds")
  endif()
  string(APPEND CMAKE_MATCH_2 "0000")
  string(SUBSTRING "${CMAKE_MATCH_2}" 0 3 thousandths)
  string(SUBSTRING "${CMAKE_MATCH_2}" 3 1 next)
  math(EXPR ms "${CMAKE_MATCH_1} * 1000 + 1${thousandths} - 1000")
  if(next GREATER_EQUAL 5)
    math(EXPR ms "${ms} + 1")
  endif()
  set(${out} ${ms} PARENT_SCOPE)
endfunction()

# The state of result i of the record.
function(state_of text i out)
  string(JSON state GET "${text}" results ${i} result)
  string(JSON why GET "${text}" results ${i} error)
  if(state STREQUAL "fail" AND why MATCHES "^(no result|not run)$")
    set(state "${why}")
  endif()
  string(REPLACE " " "_" state "${state}")
  set(${out} ${state} PARENT_SCOPE)
endfunction()

# Every check and measurement of the plan, in its order.
set(plan_measurements
  connect error_queue_empty identify tool_open edge_option coupling_loss_table generator_setup analyser_setup
  tx_power_pcl_5 tx_power_pcl_6 tx_power_pcl_7 tx_power_pcl_8 tx_power_pcl_9 tx_power_pcl_10 tx_power_pcl_11
  tx_power_pcl_12 tx_power_pcl_13 tx_power_pcl_14 tx_power_pcl_15 tx_power_pcl_16 tx_power_pcl_17 tx_power_pcl_18
  tx_power_pcl_19 cal_phase_error_peak driver_open gsm_cell call_connected phase_error_rms phase_error_peak
  frequency_error power_versus_time power_versus_level orfs_modulation_minus_400k orfs_modulation_plus_400k
  orfs_modulation_minus_800k orfs_modulation_plus_800k orfs_switching_400k orfs_switching_600k
  orfs_switching_1200k ber_class_ii rx_level_error call_held egprs_cell attached transfer evm_rms evm_peak
  evm_95th_percentile origin_offset_suppression egprs_frequency_error egprs_power_gsm900
  egprs_power_versus_time_gsm900 handover egprs_power_pcs1900 egprs_power_versus_time_pcs1900 transfer_stopped
  detached)

file(MAKE_DIRECTORY ${WORK_DIR})
set(json_file ${WORK_DIR}/${SCENARIO}.json)
set(trace_file ${WORK_DIR}/${SCENARIO}.trace)
file(REMOVE ${json_file} ${trace_file})

execute_process(COMMAND ${EMULATOR} ${PROGRAM} demo --fast --scenario ${SCENARIO} --json ${json_file} --trace ${trace_file}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
message("${output}${errors}")
if(NOT status STREQUAL EXPECTED_EXIT)
  message(FATAL_ERROR "talvane demo on ${SCENARIO} exited with ${status}, expected ${EXPECTED_EXIT}")
endif()
if(DEFINED EXPECTED_OUTPUT AND NOT output MATCHES "${EXPECTED_OUTPUT}")
  message(FATAL_ERROR "the output does not match: ${EXPECTED_OUTPUT}")
endif()

file(READ ${trace_file} trace)
if(NOT trace MATCHES "^ibdev 0 4 0 12 1 0")
  message(FATAL_ERROR "the bus transcript does not start with the open of address 4")
endif()

file(READ ${json_file} text)
string(JSON count ERROR_VARIABLE invalid LENGTH "${text}" results)
if(invalid)
  message(FATAL_ERROR "${json_file} is not valid JSON with a results list: ${invalid}")
endif()
string(JSON schema GET "${text}" schema)
if(NOT schema EQUAL 2)
  message(FATAL_ERROR "the record's schema is ${schema}, not 2")
endif()

# A run the tester did not answer (exit status 2) is not done; every other ran to its end.
string(JSON done GET "${text}" done)
if(EXPECTED_EXIT EQUAL 2 AND done OR NOT EXPECTED_EXIT EQUAL 2 AND NOT done)
  message(FATAL_ERROR "the record's done is ${done} for a run that exited with ${EXPECTED_EXIT}")
endif()

set(seen "")
set(failed 0)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON key GET "${text}" results ${i} name)
    state_of("${text}" ${i} state)
    string(JSON seconds GET "${text}" results ${i} time_s)
    milliseconds_of(${seconds} bus)
    set(state_${key} ${state})
    set(bus_${key} ${bus})
    list(APPEND seen ${key})
    if(NOT state STREQUAL "pass")
      math(EXPR failed "${failed} + 1")
    endif()
    # A measured value is a number; one that was not measured, and a check's, null.
    string(JSON source_type TYPE "${text}" results ${i} limit_source)
    string(JSON type TYPE "${text}" results ${i} value)
    if(source_type STREQUAL "STRING" AND state MATCHES "^(pass|fail)$" AND NOT type STREQUAL "NUMBER")
      message(FATAL_ERROR "${key} is ${state} without a number")
    elseif((NOT source_type STREQUAL "STRING" OR NOT state MATCHES "^(pass|fail)$") AND NOT type STREQUAL "NULL")
      message(FATAL_ERROR "${key} is ${state} but holds a value")
    endif()
  endforeach()
endif()

if(DEFINED EXPECTED_FAILED AND NOT failed EQUAL EXPECTED_FAILED)
  message(FATAL_ERROR "${failed} results failed, expected ${EXPECTED_FAILED}")
endif()

# A run that reached the tester holds the whole plan, in order.
if(EXPECTED_EXIT LESS 2 AND NOT seen STREQUAL plan_measurements)
  message(FATAL_ERROR "the results are not the plan's measurements:\n${seen}")
endif()

foreach(entry IN LISTS EXPECT)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 key)
  list(GET pair 1 expected)
  if(NOT state_${key} STREQUAL expected)
    message(FATAL_ERROR "${key}: ${state_${key}}, expected ${expected}")
  endif()
endforeach()
foreach(entry IN LISTS BOUNDS)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 key)
  list(GET pair 1 most)
  if(NOT DEFINED bus_${key} OR bus_${key} GREATER most)
    message(FATAL_ERROR "${key} took ${bus_${key}} ms of bus time, more than ${most}")
  endif()
endforeach()

if(DEFINED PACE)
  string(JSON unpaced_seconds GET "${text}" tester_s)
  milliseconds_of(${unpaced_seconds} unpaced_ms)
  foreach(pace IN LISTS PACE)
    string(REPLACE ":" "_" pace_name "${pace}")
    set(paced_file ${WORK_DIR}/${SCENARIO}-paced-${pace_name}.json)
    file(REMOVE ${paced_file})
    execute_process(COMMAND ${EMULATOR} ${PROGRAM} demo --fast --scenario ${SCENARIO} --pace ${pace} --json ${paced_file}
      RESULT_VARIABLE paced_status OUTPUT_VARIABLE paced_output ERROR_VARIABLE paced_errors TIMEOUT 120)
    if(NOT paced_status STREQUAL status)
      message(FATAL_ERROR "paced (${pace}) the demo exited with ${paced_status}, unpaced ${status}:\n${paced_output}${paced_errors}")
    endif()
    file(READ ${paced_file} paced_text)
    foreach(key IN LISTS seen)
      list(FIND seen ${key} i)
      state_of("${paced_text}" ${i} paced_state)
      if(NOT paced_state STREQUAL state_${key})
        message(FATAL_ERROR "${key}: ${paced_state} paced (${pace}), ${state_${key}} unpaced")
      endif()
    endforeach()
    # A paced wait is a budget on the station's clock: it never costs bus time.
    string(JSON paced_seconds GET "${paced_text}" tester_s)
    milliseconds_of(${paced_seconds} paced_ms)
    message("${SCENARIO}: ${paced_ms} ms of bus time paced (${pace}), ${unpaced_ms} ms unpaced")
    if(paced_ms GREATER unpaced_ms)
      message(FATAL_ERROR "paced (${pace}) the run took ${paced_ms} ms of bus time, unpaced ${unpaced_ms} ms")
    endif()
  endforeach()
endif()
