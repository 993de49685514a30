# The talvane demo (cli/demo, cli/station): the whole plan on each scenario of
# the simulated station, paced and unpaced, its limits and its hold of the
# call, its station probe, its options and usage errors, its files as a shell
# names them, on a terminal, recorded and replayed, and installed.

# The talvane demo, the whole plan on each scenario of the simulated station in
# virtual time. The bounds are those of the blocking tables (docs/blocking.md), plus the
# simulated tester's 5 ms a message; "call held" counts the 5 s the plan holds
# the call.
if(TARGET talvane)
  function(talvane_demo_test scenario exit)
    add_test(NAME demo_${scenario} COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane>
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo -DSCENARIO=${scenario} -DEXPECTED_EXIT=${exit} ${ARGN}
      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${CMAKE_CURRENT_LIST_DIR}/DemoRun.cmake)
    set_tests_properties(demo_${scenario} PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
  endfunction()
  talvane_add_test(NAME demo_limits_test STATIC SOURCES demo/DemoLimitsTest.cpp LINK talvane_demo)
  target_compile_definitions(demo_limits_test PRIVATE TALVANE_DEMO_LIMIT_FILE="${PROJECT_SOURCE_DIR}/cli/demo/limits.json")
  talvane_add_test(NAME demo_hold_test STATIC SOURCES demo/DemoHoldTest.cpp LINK talvane_demo)
  # The demo's station probe against a station that answers ++ver in parts.
  talvane_add_test(NAME station_probe_test SOURCES demo/StationProbeTest.cpp LINK talvane_station)
  talvane_threads_tests(station_probe_test PROGRAMS station_probe_test)
  # -DPACE: the plan once more under status pacing, to the same verdicts.
  talvane_demo_test(normal 0 -DPACE=status -DEXPECTED_FAILED=0 "-DEXPECTED_OUTPUT=PASS: 57 of 57 passed, 0 failed")
  talvane_demo_test(slow 0 -DEXPECTED_FAILED=0)
  talvane_demo_test(no-call 1 -DPACE=status "-DEXPECTED_OUTPUT=FAIL: 41 of 57 passed"
    "-DEXPECT=call_connected=fail;phase_error_rms=not_run;ber_class_ii=not_run;call_held=not_run;attached=pass;handover=pass"
    "-DBOUNDS=call_connected=5600")
  talvane_demo_test(no-attach 1 -DPACE=status:5
    "-DEXPECT=attached=fail;transfer=not_run;evm_rms=not_run;handover=not_run;transfer_stopped=not_run;call_held=pass"
    "-DBOUNDS=attached=395500")
  talvane_demo_test(call-drop 1 -DPACE=status -DEXPECTED_FAILED=1 "-DEXPECT=call_held=fail;ber_class_ii=pass;attached=pass"
    "-DBOUNDS=call_held=14100")
  talvane_demo_test(stuck-error-queue 1 -DEXPECTED_FAILED=2 "-DEXPECT=error_queue_empty=fail;call_held=fail"
    "-DBOUNDS=error_queue_empty=9700;call_held=14100")
  talvane_demo_test(fetch-timeout 1 -DPACE=status
    "-DEXPECT=tx_power_pcl_5=no_result;phase_error_rms=no_result;orfs_switching_400k=no_result;evm_rms=no_result;egprs_power_pcs1900=no_result;call_connected=pass;ber_class_ii=pass;handover=pass")
  talvane_demo_test(no-edge 1 -DEXPECTED_FAILED=15
    "-DEXPECT=edge_option=fail;generator_setup=pass;tx_power_pcl_5=pass;call_connected=pass;attached=fail;evm_rms=not_run")
  talvane_demo_test(no-board 2 "-DEXPECT=connect=fail" "-DEXPECTED_OUTPUT=NOT DONE")
  # Every scenario the station lists, paced at 1, 20 and 200 ms: the same
  # verdicts in no more bus time than unpaced.
  add_test(NAME demo_pacing_every_scenario COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane>
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo-pacing -DDEMO_RUN=${CMAKE_CURRENT_LIST_DIR}/DemoRun.cmake
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${CMAKE_CURRENT_LIST_DIR}/DemoPacing.cmake)
  set_tests_properties(demo_pacing_every_scenario PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
  talvane_cli_test(demo_unknown_scenario 2 "^$" demo --fast --scenario no-such)
  # A results file that cannot be written is found before the run: nothing is printed of a plan.
  talvane_cli_error_test(demo_checks_the_json_path_first 2
    "^talvane: cannot write [^\n]*/no-such-folder/r\\.json: [^\n]+ \\(checked before the run\\)\n$"
    demo --fast --json ${CMAKE_CURRENT_BINARY_DIR}/no-such-folder/r.json)
  talvane_cli_test(demo_help 0 "production-test plan" demo --help)
  talvane_cli_test(demo_help_exit_codes 0
    "Exit status:\n  0 +every check and measurement passed\n  1 +a check or measurement failed\n  2 +the run could not be done[^\n]*marked stopped\\)\n  100 and up +the command line"
    demo --help)
  # The demo's simulated station takes the program's --scenario, before the subcommand too.
  talvane_cli_test(demo_scenario_before_command 2 "^$" --scenario no-such demo --fast)
  # The demo's tester is the simulated one at address 4: the options naming another are usage errors, before
  # the subcommand as after it, not silently ignored.
  talvane_cli_test(demo_refuses_an_address_before_it 109 "^$" --address 7 demo --fast)
  talvane_cli_test(demo_refuses_sim_after_it 109 "^$" demo --fast --sim)
  talvane_cli_test(demo_refuses_the_json_flag 109 "^$" --json demo --fast)
  # A station on the network runs in real time, keeps its bus transcript and its scenario to itself, and is
  # named with its port.
  talvane_cli_test(demo_station_refuses_fast 108 "^$" demo --station 127.0.0.1:1 --fast)
  talvane_cli_test(demo_station_refuses_trace 108 "^$" demo --station 127.0.0.1:1 --trace unused.trace)
  talvane_cli_test(demo_station_refuses_a_seed 109 "^$" --seed 3 demo --station 127.0.0.1:1)
  # A recording is what it recorded: a scenario or a seed for it would be reported falsely.
  talvane_cli_test(demo_replay_refuses_a_scenario 109 "^$" demo --fast --replay unused.trace --scenario no-call)
  talvane_cli_test(demo_replay_refuses_a_seed 109 "^$" --seed 9 demo --fast --replay unused.trace)
  # A recording the replay driver could not play (a folder, an empty file, a file of other text) is refused
  # before the run, as a missing one is: nothing of the plan is printed.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/replay-empty.trace "")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/replay-not-a-trace.trace "*IDN?\nTALVANE,SIMULATED TESTER,0,1.0\n")
  talvane_cli_error_test(demo_replay_refuses_a_folder_before_the_run 2
    "^talvane: the recording: [^\n]*not a regular file \\(checked before the run\\)\n$"
    demo --fast --replay ${CMAKE_CURRENT_BINARY_DIR})
  talvane_cli_error_test(demo_replay_refuses_an_empty_file_before_the_run 2
    "^talvane: the recording: [^\n]*replay-empty\\.trace, it holds no driver call \\(checked before the run\\)\n$"
    demo --fast --replay ${CMAKE_CURRENT_BINARY_DIR}/replay-empty.trace)
  talvane_cli_error_test(demo_replay_refuses_other_text_before_the_run 2
    "^talvane: the recording: [^\n]*replay-not-a-trace\\.trace, line 1: [^\n]* \\(checked before the run\\)\n$"
    demo --fast --replay ${CMAKE_CURRENT_BINARY_DIR}/replay-not-a-trace.trace)
  talvane_cli_error_test(demo_replay_refuses_a_missing_file_before_the_run 2
    "^talvane: the recording: cannot read [^\n]*no-such\\.trace: [^\n]+ \\(checked before the run\\)\n$"
    demo --fast --replay ${CMAKE_CURRENT_BINARY_DIR}/no-such.trace)
  talvane_cli_test(demo_handset_needs_a_station 107 "^$" demo --handset 127.0.0.1:1)
  # On a station without the handset's test interface, the calibration's levels are not set, and it says so.
  talvane_cli_test(demo_station_without_handset_says_levels_are_not_set 2
    "^talvane demo: [^\n]*\ntalvane demo: without --handset the handset's power control levels are not set: "
    demo --station 127.0.0.1:1)
  talvane_cli_error_test(demo_station_needs_a_port 105 "--station: 127\\.0\\.0\\.1: wants HOST:PORT" demo --station 127.0.0.1)
  talvane_cli_error_test(demo_usage_error_points_at_its_help 109 "\\(run 'talvane demo --help'\\)\n$"
    demo --fast --sim)
  # Its help lists the program options it takes.
  talvane_cli_test(demo_help_lists_scenario_and_seed 0
    "The program's options it takes[^\n]*\n  --scenario TEXT [^\n]*\n  --seed UINT " demo --help)
  if(NOT WIN32)
    # The demo's serial station speaks prologix, and a port that is not there
    # ends the run, not done.
    talvane_cli_error_test(demo_serial_station_speaks_prologix 105 "a serial controller speaks prologix, not vxi11"
      demo --station /dev/ttyUSB0 --station-protocol vxi11)
  endif()
endif()

# talvane demo on a terminal (tmux): the rows as the steps end.
if(TARGET talvane AND NOT WIN32)
  add_test(NAME demo_on_a_terminal COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane>
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo-terminal -P ${CMAKE_CURRENT_LIST_DIR}/DemoTerminal.cmake)
  set_tests_properties(demo_on_a_terminal PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()
if(TARGET talvane AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME demo_installed COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo-installed -P ${CMAKE_CURRENT_LIST_DIR}/DemoInstalled.cmake)
  set_tests_properties(demo_installed PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# A demo session recorded and replayed; and a replay that diverges.
if(TARGET talvane)
  add_test(NAME demo_record_replay COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane> -DWINDOWS=${WIN32}
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo-replay
    -P ${CMAKE_CURRENT_LIST_DIR}/DemoReplay.cmake)
  set_tests_properties(demo_record_replay PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# The outputs of a run: a regular file written beside itself and renamed, a
# FIFO held open from the try, a reader that leaves or takes nothing.
talvane_add_test(NAME output_file_test SOURCES demo/OutputFileTest.cpp LINK talvane_common)

# The demo's files as a shell names them: FIFOs (with cat as a reader, a
# reader that leaves, one that takes nothing and a stop meanwhile),
# /dev/stdout, a pipe, files that cannot be written, an earlier record kept
# until the new one is whole.
if(TARGET talvane AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME demo_outputs COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/demo_outputs.py
    $<TARGET_FILE:talvane>)
  set_tests_properties(demo_outputs PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
