# The test programs. Each area adds its own line.
talvane_add_test(NAME device_link_test STATIC SOURCES DeviceLinkTest.cpp)
talvane_add_test(NAME manager_test STATIC SOURCES ManagerTest.cpp)
talvane_add_test(NAME strings_test STATIC SOURCES StringsTest.cpp)
talvane_add_test(NAME flat_test SOURCES FlatTest.cpp)
talvane_add_test(NAME parse_test STATIC SOURCES ParseTest.cpp)
talvane_add_test(NAME exchange_test STATIC SOURCES ExchangeTest.cpp)
# The status poll's paced waits on a clock of the test's own.
talvane_add_test(NAME status_poll_test STATIC SOURCES StatusPollTest.cpp)

# The driver binding: each scenario in a process of its own.
talvane_add_test(NAME binding_absent_test STATIC SOURCES BindingTest.cpp
  DRIVER ${CMAKE_CURRENT_BINARY_DIR}/no-such-driver/libgpib.so.0)
target_compile_definitions(binding_absent_test PRIVATE TALVANE_BINDING_ABSENT)
if(NOT WIN32)
  talvane_add_test(NAME binding_plain_names_test STATIC SOURCES BindingTest.cpp
    SIMBUS talvane_simgpib_plain DRIVER $<TARGET_FILE:talvane_simgpib_plain>)
  target_compile_definitions(binding_plain_names_test PRIVATE TALVANE_BINDING_PLAIN_NAMES)

  add_library(talvane_partial_driver SHARED support/PartialDriver.cpp)
  add_library(talvane_partial_driver_no_status SHARED support/PartialDriver.cpp)
  target_compile_definitions(talvane_partial_driver_no_status PRIVATE PARTIAL_DRIVER_NO_STATUS)
  # The bus it controls carries the plain status names, so that its globals and
  # the partial drivers' do not share names in one process.
  talvane_add_test(NAME binding_partial_test STATIC SOURCES BindingTest.cpp
    SIMBUS talvane_simgpib_plain DRIVER $<TARGET_FILE:talvane_partial_driver_no_status>)
  target_compile_definitions(binding_partial_test PRIVATE TALVANE_BINDING_PARTIAL
    TALVANE_PARTIAL_DRIVER="$<TARGET_FILE:talvane_partial_driver>")
  add_dependencies(binding_partial_test talvane_partial_driver talvane_partial_driver_no_status)
  # The default driver's name in a folder of its own, on the loader's path:
  # the partial driver stands for a station's driver.
  set(default_driver_dir ${CMAKE_CURRENT_BINARY_DIR}/default-driver)
  add_custom_command(TARGET talvane_partial_driver POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${default_driver_dir}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:talvane_partial_driver> ${default_driver_dir}/libgpib.so.0)
  talvane_add_test(NAME binding_default_test STATIC SOURCES BindingTest.cpp SIMBUS talvane_simgpib_plain)
  target_compile_definitions(binding_default_test PRIVATE TALVANE_BINDING_DEFAULT)
  add_dependencies(binding_default_test talvane_partial_driver)
  set_tests_properties(binding_default_test PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=;LD_LIBRARY_PATH=${default_driver_dir}")

  # The manager over a driver whose reads fail after delivering their bytes;
  # the bus that records the sleeps carries the plain status names, as above.
  add_library(talvane_cut_short_driver SHARED support/CutShortDriver.cpp)
  talvane_add_test(NAME manager_cut_short_test STATIC SOURCES ManagerCutShortTest.cpp
    SIMBUS talvane_simgpib_plain DRIVER $<TARGET_FILE:talvane_cut_short_driver>)
  add_dependencies(manager_cut_short_test talvane_cut_short_driver)
endif()

# Module load and unload: the library is loaded at run time, not linked.
add_executable(frame_test FrameTest.cpp)
target_link_libraries(frame_test PRIVATE talvane_simgpib talvane_test_support talvane_warnings ${CMAKE_DL_LIBS})
target_compile_definitions(frame_test PRIVATE
  TALVANE_LIBRARY_PATH="$<TARGET_FILE:TalvaneDLL>"
  TALVANE_LIBRARY_NAME="$<TARGET_FILE_NAME:TalvaneDLL>"
  TALVANE_SIMBUS_PATH="$<TARGET_FILE:talvane_simgpib>")
add_dependencies(frame_test TalvaneDLL)
add_test(NAME frame_test COMMAND frame_test)
set_tests_properties(frame_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)

# A host outside the tree builds against the installed library. Instrumented
# and cross builds install libraries that a plain host compiler cannot link.
if(NOT TALVANE_SANITIZE AND NOT TALVANE_SANITIZE_THREAD AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME install_consumer_test COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumer
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/consumer
    -P ${CMAKE_CURRENT_SOURCE_DIR}/consumer/check.cmake)
  set_tests_properties(install_consumer_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# The shared library exports its contract and nothing else.
if(NOT WIN32 AND NOT APPLE)
  add_test(NAME exported_symbols_check COMMAND ${CMAKE_COMMAND} -DFORMAT=elf -DNM=${CMAKE_NM}
    -DLIBRARY=$<TARGET_FILE:TalvaneDLL> -DINCLUDE_DIR=${PROJECT_SOURCE_DIR}/include/talvane
    -P ${CMAKE_CURRENT_SOURCE_DIR}/ExportedSymbols.cmake)
endif()

# Which folder may include or link which, over the whole tree (the table is in
# the script), and the check itself failing on what it must catch.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(TALVANE_LAYERS_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  add_test(NAME layers_check COMMAND ${TALVANE_LAYERS_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/layers/check_layers.py
    ${PROJECT_SOURCE_DIR} --work ${CMAKE_CURRENT_BINARY_DIR}/layers)
  add_test(NAME layers_check_catches_planted_faults COMMAND ${TALVANE_LAYERS_PYTHON}
    ${CMAKE_CURRENT_SOURCE_DIR}/layers/planted_test.py ${PROJECT_SOURCE_DIR})
  set_tests_properties(layers_check layers_check_catches_planted_faults PROPERTIES
    TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()

talvane_add_test(NAME channel_rule_test STATIC SOURCES ChannelRuleTest.cpp)
talvane_add_test(NAME rf_commands_test STATIC SOURCES RfCommandsTest.cpp)
# The flat-function example host, against the simulated bus with no tester on
# it (a separate program cannot plug one in): every call still runs and gives
# its fixed result. With no driver library at all it cannot open the tester.
if(TARGET flat_host)
  add_test(NAME flat_host_example COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:flat_host> -DARGUMENTS=--dry-run -DEXPECTED_EXIT=0
    "-DEXPECTED_OUTPUT=every call ran; fixed results as documented"
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${PROJECT_SOURCE_DIR}/examples/RunExample.cmake)
  set_tests_properties(flat_host_example PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_simgpib>" TIMEOUT ${TALVANE_TEST_TIMEOUT})
  add_test(NAME flat_host_example_without_driver COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:flat_host>
    -DEXPECTED_EXIT=2 "-DEXPECTED_OUTPUT=cannot open the tester at GPIB address 4"
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${PROJECT_SOURCE_DIR}/examples/RunExample.cmake)
  set_tests_properties(flat_host_example_without_driver PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=${CMAKE_CURRENT_BINARY_DIR}/no-such-gpib-driver.so" TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

talvane_add_test(NAME gsm_config_test SOURCES GsmConfigTest.cpp)
talvane_add_test(NAME gsm_call_control_test SOURCES GsmCallControlTest.cpp)
talvane_add_test(NAME gsm_receiver_test SOURCES GsmReceiverTest.cpp)
talvane_add_test(NAME gsm_blocking_test SOURCES GsmBlockingTest.cpp)

talvane_add_test(NAME tool_object_test SOURCES ToolObjectTest.cpp)
talvane_add_test(NAME tool_gsm_test SOURCES ToolGsmTest.cpp)
talvane_add_test(NAME tool_egprs_test SOURCES ToolEgprsTest.cpp)
talvane_add_test(NAME gsm_tx_test STATIC SOURCES GsmTxTest.cpp GsmTxFetchTest.cpp GsmTxModulationTest.cpp GsmTxPowerTest.cpp GsmTxRunsTest.cpp GsmTxBlockingTest.cpp)

# The simulated tester.
talvane_add_test(NAME sim_tester_walk_test SOURCES SimTesterWalkTest.cpp LINK talvane_simtester)
talvane_add_test(NAME sim_tester_scpi_test SOURCES SimTesterScpiTest.cpp LINK talvane_simtester)
talvane_add_test(NAME sim_tester_handset_test SOURCES SimTesterHandsetTest.cpp LINK talvane_simtester)
talvane_add_test(NAME sim_tester_measurement_test SOURCES SimTesterMeasurementTest.cpp LINK talvane_simtester)
talvane_add_test(NAME sim_tester_scenario_test SOURCES SimTesterScenarioTest.cpp LINK talvane_simtester)
talvane_add_test(NAME sim_tester_library_test SOURCES SimTesterLibraryTest.cpp LINK talvane_simtester)
# Status pacing over every scenario of the simulated tester.
talvane_add_test(NAME status_pacing_test SOURCES StatusPacingTest.cpp support/MemberPlan.cpp LINK talvane_simtester)
# The wait hook: every sleep named by its member and wait, under pacing too.
talvane_add_test(NAME wait_hook_test SOURCES WaitHookTest.cpp support/MemberPlan.cpp LINK talvane_simtester)

# The talvane program, run as a shell runs it: exit status and standard output.
if(TARGET talvane)
  function(talvane_cli_test name exit output)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane> "-DARGUMENTS=${ARGN}"
      -DEXPECTED_EXIT=${exit} "-DEXPECTED_OUTPUT=${output}" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -P ${PROJECT_SOURCE_DIR}/examples/RunExample.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
  endfunction()
  # The same, with what standard error must say.
  function(talvane_cli_error_test name exit errors)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane> "-DARGUMENTS=${ARGN}"
      -DEXPECTED_EXIT=${exit} "-DEXPECTED_OUTPUT=^$" "-DEXPECTED_ERRORS=${errors}"
      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${PROJECT_SOURCE_DIR}/examples/RunExample.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
  endfunction()
  talvane_cli_test(cli_idn 0 "^TALVANE,SIMULATED TESTER,0,1\\.0\n$" --sim idn)
  talvane_cli_test(cli_query 0 "^0,\"No error\"\n$" --sim query :SYST:ERR?)
  talvane_cli_test(cli_query_json 0 "\"reply\":\"GSM,GPRS,EDGE\"" --sim --json query *OPT?)
  # A line that is not UTF-8 is written with its bytes escaped, not an abort. (A Windows program's
  # command line comes through the code page, which turns the byte into another.)
  if(NOT WIN32)
    string(ASCII 195 talvane_lead_byte_alone)
    talvane_cli_test(cli_query_json_of_bytes_not_utf8 1 "^{\"address\":4,\"command\":\"query\",\"line\":\"BAD\\\\\\\\xC3\""
      --sim --json query "BAD${talvane_lead_byte_alone}")
  endif()
  talvane_cli_test(cli_scenario 0 "^GSM,GPRS\n$" --sim --scenario no-edge query *OPT?)
  talvane_cli_test(cli_address 0 "^TALVANE" --sim --address 7 idn)
  talvane_cli_test(cli_read_nothing 1 "^$" --sim read)
  # An unknown scenario: the valid ones named, and no word of the variable the program sets for the station.
  talvane_cli_error_test(cli_unknown_scenario 3
    "^talvane: no scenario \"no-such\" in the simulated station; its scenarios: normal, no-call, [^\n]*no-board[^\n]*\n$"
    --sim --scenario no-such idn)
  talvane_cli_test(cli_scenarios 0 "fetch-timeout" scenarios)
  talvane_cli_test(cli_help 0 "query" --help)
  # --sim selects the station driver and sets it from the program's options,
  # whatever the environment said; in virtual time the library's sleeps are
  # on the bus.
  talvane_cli_test(cli_sim_over_environment 0 "^GSM,GPRS,EDGE\n$" --sim query *OPT?)
  set_tests_properties(cli_sim_over_environment PROPERTIES ENVIRONMENT
    "TALVANE_GPIB_LIBRARY=${CMAKE_CURRENT_BINARY_DIR}/no-such-gpib-driver.so;TALVANE_SIM_SCENARIO=no-edge;TALVANE_SIM_ADDRESS=9")
  talvane_cli_test(cli_virtual_time 0 "\"transcript\":\\[\"ibdev 0 4 0 12 1 0\",\"sleep 200\",\"ibtmo 1 12\",\"sleep 200\""
    --sim --json --transcript idn)
  # The program's options stand before or after the subcommand.
  talvane_cli_test(cli_options_after_command 0 "^TALVANE,SIMULATED TESTER,0,1\\.0\n$" idn --sim)
  talvane_cli_test(cli_options_after_line 0 "^GSM,GPRS\n$" query *OPT? --scenario no-edge --sim)
  talvane_cli_test(cli_help_exit_codes 0
    "Exit status:\n  0 +done\n  1 +the write or read failed[^\n]*\n  2 +the tester could not be opened\n  3 +the simulated station could not start\n  100 and up +the command line was not understood"
    --help)
  # A word where a subcommand was wanted is named, with the subcommand it is a slip of (two letters' edit at
  # most), else with the subcommands there are; no word at all still asks for a subcommand.
  talvane_cli_error_test(cli_unknown_word_names_the_near_subcommand 109
    "^talvane: 'idnn' is no subcommand of talvane: did you mean 'talvane idn'\\? \\(run 'talvane --help'\\)\n$" idnn)
  talvane_cli_error_test(cli_unknown_word_two_edits_off 109 "^talvane: 'qury' is no subcommand of talvane: did you mean 'talvane query'\\? " qury x)
  talvane_cli_error_test(cli_unknown_word_under_trace_names_show 109
    "^talvane: 'shw' is no subcommand of talvane trace: did you mean 'talvane trace show'\\? \\(run 'talvane trace --help'\\)\n$"
    trace shw x)
  talvane_cli_error_test(cli_unknown_option_lists_the_subcommands 109
    "^talvane: '--bogus' is no option of talvane; its subcommands: idn, write, query, read, [^\n]*, line \\(run 'talvane --help'\\)\n$"
    --bogus)
  talvane_cli_error_test(cli_far_word_lists_the_subcommands 109
    "^talvane: 'calibrate' is no subcommand of talvane; its subcommands: idn, write, [^\n]*, line \\(run" calibrate)
  talvane_cli_error_test(cli_no_word_asks_for_a_subcommand 106 "^talvane: A subcommand is required \\(run 'talvane --help'\\)\n$")
  # --version: the program's version and the library's, as the loaded library gives it.
  string(REPLACE "." "\\." talvane_version_pattern "${PROJECT_VERSION}")
  talvane_cli_test(cli_version_names_program_and_library 0
    "^talvane ${talvane_version_pattern} \\(TalvaneDLL ${talvane_version_pattern}\\)\n$" --version)
  # The driver that cannot be loaded: its name and the loader's own reason.
  talvane_cli_error_test(cli_without_driver 2
    "talvane: cannot open the tester at GPIB address 4: the GPIB driver [^\n ]*/no-such-gpib-driver\\.so cannot be loaded: [^\n]*(No such file|not found)"
    idn)
  # Usage errors: a status of 100 and above in every subcommand, and the subcommand's help to read.
  talvane_cli_error_test(cli_address_wants_a_whole_number 105
    "^talvane: --address: x is not a GPIB primary address: it wants a whole number from 0 to 30 \\(run 'talvane idn --help'\\)\n$"
    --address x idn)
  talvane_cli_error_test(trace_show_csv_and_json_is_a_usage_error 108
    "--csv excludes --json \\(run 'talvane trace show --help'\\)\n$" trace show --csv --json no-such.trace)
  talvane_cli_error_test(demo_usage_error_points_at_its_help 109 "\\(run 'talvane demo --help'\\)\n$"
    demo --fast --sim)
  # Each subcommand's help lists the program options it takes.
  talvane_cli_test(trace_show_help_lists_json 0 "The program's options it takes[^\n]*\n  --json " trace show --help)
  talvane_cli_test(demo_help_lists_scenario_and_seed 0
    "The program's options it takes[^\n]*\n  --scenario TEXT [^\n]*\n  --seed UINT " demo --help)
  talvane_cli_test(query_help_lists_sim_and_address 0
    "The program's options it takes[^\n]*\n  --sim [^\n]*\n  --address " query --help)
  set_tests_properties(cli_without_driver PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=${CMAKE_CURRENT_BINARY_DIR}/no-such-gpib-driver.so")
endif()

# The talvane demo, the whole plan on each scenario of the simulated station in
# virtual time. The bounds are those of the README's blocking tables, plus the
# simulated tester's 5 ms a message; "call held" counts the 5 s the plan holds
# the call.
if(TARGET talvane)
  function(talvane_demo_test scenario exit)
    add_test(NAME demo_${scenario} COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane>
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo -DSCENARIO=${scenario} -DEXPECTED_EXIT=${exit} ${ARGN}
      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${CMAKE_CURRENT_SOURCE_DIR}/DemoRun.cmake)
    set_tests_properties(demo_${scenario} PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
  endfunction()
  talvane_add_test(NAME demo_limits_test STATIC SOURCES DemoLimitsTest.cpp LINK talvane_demo)
  target_compile_definitions(demo_limits_test PRIVATE TALVANE_DEMO_LIMIT_FILE="${PROJECT_SOURCE_DIR}/cli/demo/limits.json")
  talvane_add_test(NAME demo_hold_test STATIC SOURCES DemoHoldTest.cpp LINK talvane_demo)
  talvane_add_test(NAME json_text_test SOURCES JsonTextTest.cpp LINK talvane_cli_words)
  # The demo's station probe against a station that answers ++ver in parts.
  talvane_add_test(NAME station_probe_test SOURCES StationProbeTest.cpp LINK talvane_station)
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
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo-pacing -DDEMO_RUN=${CMAKE_CURRENT_SOURCE_DIR}/DemoRun.cmake
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${CMAKE_CURRENT_SOURCE_DIR}/DemoPacing.cmake)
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
  # talvane serve: its usage errors and its exit statuses in its help.
  talvane_cli_test(serve_help_exit_codes 0
    "Exit status:\n  0 +stopped[^\n]*\n  2 +cannot listen on the address and port\n  3 +the simulated station could not start"
    serve --help)
  talvane_cli_test(serve_refuses_an_unknown_protocol 105 "^$" serve --protocol gpib)
  talvane_cli_test(serve_refuses_sim 109 "^$" serve --sim)
  talvane_cli_test(serve_unknown_scenario 3 "^$" serve --port 0 --scenario no-such)
  if(NOT WIN32)
    # serve --pty: the adapter protocol only, and what its options need; the
    # demo's serial station speaks prologix, and a port that is not there
    # ends the run, not done.
    talvane_cli_error_test(serve_pty_refuses_raw 105 "--pty: serves the adapter protocol" serve --protocol raw --pty)
    talvane_cli_error_test(serve_dialect_needs_pty 107 "--dialect requires --pty" serve --dialect ar488)
    talvane_cli_error_test(serve_unplug_needs_a_link 107 "--unplug-after requires --pty-link" serve --pty --unplug-after 2)
    talvane_cli_error_test(demo_serial_station_speaks_prologix 105 "a serial controller speaks prologix, not vxi11"
      demo --station /dev/ttyUSB0 --station-protocol vxi11)
  endif()
  talvane_cli_test(cli_bad_argument 104 "^$" demo --seed many)
  # The trace commands read a file; the options that choose a tester are refused.
  talvane_cli_test(trace_show_refuses_sim 109 "^$" --sim trace show no-such.trace)
  talvane_cli_test(replay_refuses_the_json_flag 109 "^$" replay --json no-such.trace)
  # A driver and a board but no tester at the address: the line finds no listener.
  talvane_cli_test(cli_tester_not_answering 1 "^$" idn)
  set_tests_properties(cli_tester_not_answering PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_simgpib>")
endif()
# talvane shell fed from a pipe: the replies on standard output, the failures
# on standard error, exit status 1 when a command failed.
if(TARGET talvane)
  function(talvane_shell_test name arguments input exit output)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane> "-DARGUMENTS=${arguments}"
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/shell -DNAME=${name} "-DINPUT=${input}" -DEXPECTED_EXIT=${exit}
      "-DEXPECTED_OUTPUT=${output}" ${ARGN} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/ShellRun.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
  endfunction()
  talvane_shell_test(shell_query_and_error_queue "--sim;shell" "*IDN?;:SYST:ERR?" 0
    "^TALVANE,SIMULATED TESTER,0,1\\.0\n0,\"No error\"\n$" -DEXPECTED_ERRORS=^$)
  # The failed read takes the tester off line in the library; the session opens it again and goes on.
  talvane_shell_test(shell_failed_command_goes_on_and_fails_the_session "--sim;shell" "read;*IDN?" 1
    "^TALVANE,SIMULATED TESTER,0,1\\.0\n$" "-DEXPECTED_ERRORS=^talvane: read: no reply from the tester at GPIB address 4")
  talvane_shell_test(shell_errors_drain_the_queue "--sim;shell" ":FOO BAR;:BAR FOO;errors" 0
    "^-113,\"Undefined header\"\n-113,\"Undefined header\"\n0,\"No error\"\n$")
  talvane_shell_test(shell_trace_prints_the_transcript "--sim;shell" "*OPT?;trace on;*IDN?;trace off;*OPT?" 0
    "^GSM,GPRS,EDGE\nTALVANE,SIMULATED TESTER,0,1\\.0\nGSM,GPRS,EDGE\n$"
    "-DEXPECTED_ERRORS=^ibwrt [0-9]+ \"\\*IDN\\?\"\nibrd [0-9]+ 100 \"TALVANE,SIMULATED TESTER,0,1\\.0\\\\n\"\n$")
  talvane_shell_test(shell_bad_builtin_fails "--sim;shell" "trace maybe;read more;*IDN?" 1 "^TALVANE"
    "-DEXPECTED_ERRORS=^talvane: trace on, or trace off\ntalvane: read takes nothing after it\n$")
  talvane_shell_test(shell_exit_ends_the_session "--sim;shell" "exit;*IDN?" 0 "^$")
  talvane_shell_test(shell_takes_the_options_after_it "shell;--sim;--scenario;no-edge" "*OPT?" 0 "^GSM,GPRS\n$")
  talvane_shell_test(shell_without_driver "shell" "*IDN?" 2 "^$")
  talvane_shell_test(shell_refuses_json "--json;--sim;shell" "*IDN?" 109 "^$")
  set_tests_properties(shell_without_driver PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=${CMAKE_CURRENT_BINARY_DIR}/no-such-gpib-driver.so")
  # A line whose header ends in '?' before its arguments is a query too.
  talvane_shell_test(shell_query_with_arguments "--sim;shell" ":SYST:ERR? ;*OPT?" 0
    "^0,\"No error\"\nGSM,GPRS,EDGE\n$")
  talvane_shell_test(shell_quit_ends_the_session "--sim;shell" "quit;*IDN?" 0 "^$")
  # The serial poll and the device clear of the simulated station.
  talvane_shell_test(shell_poll_and_clear "--sim;shell" "poll;clear;*IDN?" 0 "^[0-9]+\nTALVANE" -DEXPECTED_ERRORS=^$)
  # pyvisa-shell's habits: query LINE writes the line and prints the reply, write LINE writes it
  # (a query's reply is then there for read); neither word goes to the tester, whose error queue
  # stays empty, and the transcript holds the lines alone.
  talvane_shell_test(shell_query_and_write_builtins "--sim;shell"
    "trace on;query *IDN?;write *OPT?;read;write :CONF:CSYS GSM;query :SYST:ERR?" 0
    "^TALVANE,SIMULATED TESTER,0,1\\.0\nGSM,GPRS,EDGE\n0,\"No error\"\n$"
    "-DEXPECTED_ERRORS=^ibwrt [0-9]+ \"\\*IDN\\?\"\nibrd [0-9]+ 100 \"TALVANE,SIMULATED TESTER,0,1\\.0\\\\n\"\nibwrt [0-9]+ \"\\*OPT\\?\"\nibrd [0-9]+ 100 \"GSM,GPRS,EDGE\\\\n\"\nibwrt [0-9]+ \":CONF:CSYS GSM\"\nibwrt [0-9]+ \":SYST:ERR\\?\"\nibrd [0-9]+ 100 \"0,\\\\\"No error\\\\\"\\\\n\"\n$")
  # Each takes the line to send.
  talvane_shell_test(shell_query_and_write_take_a_line "--sim;shell" "query;write ;*IDN?" 1 "^TALVANE"
    "-DEXPECTED_ERRORS=^talvane: query takes the line to send, as query \\*IDN\\?\ntalvane: write takes the line to send, as write \\*RST\n$")
endif()
# talvane shell on a terminal (tmux): Ctrl-C, the history file, Tab.
if(TARGET talvane AND NOT WIN32)
  add_test(NAME shell_on_a_terminal COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane>
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/shell-terminal -P ${CMAKE_CURRENT_SOURCE_DIR}/ShellTerminal.cmake)
  set_tests_properties(shell_on_a_terminal PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
  # Two shells on terminals with one history file: both shells' lines kept, in libedit's format.
  add_test(NAME shell_two_terminals_share_the_history COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane>
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/shell-shared-history -P ${CMAKE_CURRENT_SOURCE_DIR}/ShellSharedHistory.cmake)
  set_tests_properties(shell_two_terminals_share_the_history PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
  # talvane demo on a terminal: the rows as the steps end.
  add_test(NAME demo_on_a_terminal COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane>
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo-terminal -P ${CMAKE_CURRENT_SOURCE_DIR}/DemoTerminal.cmake)
  set_tests_properties(demo_on_a_terminal PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()
if(TARGET talvane AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME demo_installed COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo-installed -P ${CMAKE_CURRENT_SOURCE_DIR}/DemoInstalled.cmake)
  set_tests_properties(demo_installed PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()
talvane_add_test(NAME windows_numbers_test STATIC SOURCES WindowsNumbersTest.cpp)

# Caller input and tester replies at the edges, on every surface.
talvane_add_test(NAME edge_test STATIC SOURCES EdgeCountTest.cpp EdgeNumberTest.cpp EdgeReplyTest.cpp EdgeIntegerTest.cpp EdgeStringTest.cpp EdgePointerTest.cpp)
# The simulated station driver. Its settings; and a station's host program in
# C, built against the installed tree like any host, run against the installed
# driver. Its source is compiled here as well, as strict C99 against the
# umbrella header, so that a header that stops being C fails the build.
talvane_add_test(NAME sim_station_settings_test SOURCES SimStationSettingsTest.cpp LINK talvane_simstation_settings)
# A C host program of the tests, compiled in the build as strict C99.
function(talvane_c_host name source)
  add_executable(${name} ${source})
  set_target_properties(${name} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_compile_options(${name} PRIVATE -Werror)
  target_link_libraries(${name} PRIVATE TalvaneDLL talvane_warnings)
endfunction()
# The flags of a host built against the installed library: an instrumented
# library needs an instrumented host.
set(talvane_host_flags "")
if(TALVANE_SANITIZE)
  set(talvane_host_flags -fsanitize=address,undefined -fno-omit-frame-pointer)
elseif(TALVANE_SANITIZE_THREAD)
  set(talvane_host_flags -fsanitize=thread -fno-omit-frame-pointer)
endif()
talvane_c_host(sim_host host/sim_host.c)
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME sim_station_host COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/sim-host -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/host/sim_host.c
    -DC_COMPILER=${CMAKE_C_COMPILER} -DWINDOWS=${WIN32} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    "-DC_FLAGS=${talvane_host_flags}" -P ${CMAKE_CURRENT_SOURCE_DIR}/host/SimHost.cmake)
  set_tests_properties(sim_station_host PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()
if(NOT WIN32)
  add_executable(sim_station_driver_test SimStationDriverTest.cpp)
  target_link_libraries(sim_station_driver_test PRIVATE talvane_simstation_api talvane_test_support talvane_warnings ${CMAKE_DL_LIBS})
  target_compile_definitions(sim_station_driver_test PRIVATE
    TALVANE_LIBRARY_PATH="$<TARGET_FILE:TalvaneDLL>"
    TALVANE_SIM_STATION_PATH="$<TARGET_FILE:talvane_simstation>")
  add_dependencies(sim_station_driver_test TalvaneDLL talvane_simstation)
  add_test(NAME sim_station_driver_test COMMAND sim_station_driver_test)
  set_tests_properties(sim_station_driver_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT
    "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_simstation>;TALVANE_SIM_SCENARIO=no-edge;TALVANE_SIM_TIME=virtual;TALVANE_SIM_ADDRESS=4")
endif()
# Every public operation that reaches the bus under every bus fault; CI shows
# its summary line.
talvane_add_test(NAME fault_sweep_test SOURCES FaultSweepTest.cpp LINK talvane_simtester)

# What the driver faces share: transcript and trace lines, the replay's matching.
talvane_add_test(NAME driver_lines_test SOURCES DriverLinesTest.cpp LINK talvane_common)

# The one reading of a GPIB controller's ++ver answer, the station probe's and
# the LAN face's.
talvane_add_test(NAME adapter_version_test SOURCES AdapterVersionTest.cpp LINK talvane_common)

# The trace and replay drivers under a host program: one session traced over the
# simulated station, replayed, replayed with one changed line, and the trace
# read back by `talvane trace show` and `talvane replay`.
if(TARGET talvane)
  add_executable(station_host support/StationHost.cpp)
  target_include_directories(station_host PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(station_host PRIVATE talvane_simtester talvane_warnings ${CMAKE_DL_LIBS})
  add_dependencies(station_host TalvaneDLL talvane_trace talvane_replay)
  if(WIN32)
    # Under wine TalvaneDLL.dll is found by name beside the program; the
    # script hands the programs every other path on wine's drive Z:.
    target_compile_definitions(station_host PRIVATE TALVANE_LIBRARY_PATH="$<TARGET_FILE_NAME:TalvaneDLL>")
  else()
    target_compile_definitions(station_host PRIVATE TALVANE_LIBRARY_PATH="$<TARGET_FILE:TalvaneDLL>")
  endif()
  add_test(NAME trace_replay_session COMMAND ${CMAKE_COMMAND}
    -DHOST=$<TARGET_FILE:station_host> -DPROGRAM=$<TARGET_FILE:talvane>
    -DTRACE_DRIVER=$<TARGET_FILE:talvane_trace> -DREPLAY_DRIVER=$<TARGET_FILE:talvane_replay>
    -DBUS_DRIVER=$<TARGET_FILE:talvane_simgpib> -DWINDOWS=${WIN32}
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/trace-session
    -P ${CMAKE_CURRENT_SOURCE_DIR}/TraceSession.cmake)
  set_tests_properties(trace_replay_session PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# A demo session recorded and replayed; and a replay that diverges.
if(TARGET talvane)
  add_test(NAME demo_record_replay COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane> -DWINDOWS=${WIN32}
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo-replay
    -P ${CMAKE_CURRENT_SOURCE_DIR}/DemoReplay.cmake)
  set_tests_properties(demo_record_replay PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# The C host of a station traced over the simulated station driver and replayed.
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME trace_station_host COMMAND ${CMAKE_COMMAND} -DHOST=$<TARGET_FILE:sim_host>
    -DTRACE_DRIVER=$<TARGET_FILE:talvane_trace> -DREPLAY_DRIVER=$<TARGET_FILE:talvane_replay>
    -DSTATION_DRIVER=$<TARGET_FILE:talvane_simstation> -DWINDOWS=${WIN32}
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/trace-station
    -P ${CMAKE_CURRENT_SOURCE_DIR}/TraceStation.cmake)
  set_tests_properties(trace_station_host PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# The trace driver in front of a scripted driver (a call of a fixed real
# length, a read that fails after some bytes) and the replay driver's reads,
# each face in a process of its own.
add_library(talvane_scripted_driver SHARED support/ScriptedDriver.cpp)
target_link_libraries(talvane_scripted_driver PRIVATE talvane_warnings)
add_executable(trace_faces_test TraceFacesTest.cpp)
target_link_libraries(trace_faces_test PRIVATE talvane_common talvane_test_support talvane_warnings)
add_dependencies(trace_faces_test talvane_scripted_driver talvane_trace talvane_replay)
if(WIN32)
  target_sources(talvane_scripted_driver PRIVATE ${TALVANE_FACE_DEF})
  set_target_properties(talvane_scripted_driver PROPERTIES PREFIX "" OUTPUT_NAME GPIB-32
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/talvane-scripted
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/talvane-scripted)
  set(drive "Z:")
else()
  set(drive "")
endif()
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME trace_face_test COMMAND trace_faces_test --gtest_filter=TraceFace.* trace
    ${drive}$<TARGET_FILE:talvane_trace> ${drive}$<TARGET_FILE:talvane_scripted_driver>
    ${drive}${CMAKE_CURRENT_BINARY_DIR}/trace-face.trace)
  add_test(NAME replay_face_test COMMAND trace_faces_test --gtest_filter=ReplayFace.* replay
    ${drive}$<TARGET_FILE:talvane_replay> ${drive}${CMAKE_CURRENT_BINARY_DIR}/replay-face.trace)
  set_tests_properties(trace_face_test replay_face_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)
  # Each in a process of its own, since a face reads its settings once.
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/trace-face-default)
  add_test(NAME trace_face_default_file_test COMMAND trace_faces_test --gtest_filter=TraceFaceDefault.* trace-default
    ${drive}$<TARGET_FILE:talvane_trace> ${drive}$<TARGET_FILE:talvane_scripted_driver>
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/trace-face-default)
  set_tests_properties(trace_face_default_file_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)
  foreach(kind none empty folder garbage)
    add_test(NAME replay_face_${kind}_recording_test COMMAND trace_faces_test --gtest_filter=ReplayFaceUnreadable.*
      replay-unreadable ${drive}$<TARGET_FILE:talvane_replay> ${kind} ${drive}${CMAKE_CURRENT_BINARY_DIR}/replay-face-${kind})
    set_tests_properties(replay_face_${kind}_recording_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)
  endforeach()
endif()

# The outputs of a run: a regular file written beside itself and renamed, a
# FIFO held open from the try, a reader that leaves or takes nothing.
talvane_add_test(NAME output_file_test SOURCES OutputFileTest.cpp LINK talvane_common)

# TCP sockets of the LAN face and the talvane server, on 127.0.0.1.
talvane_add_test(NAME socket_test SOURCES SocketTest.cpp LINK talvane_net)

# talvane serve's framing and sessions on the simulated bus and tester.
if(TARGET talvane_serve)
  talvane_add_test(NAME serve_session_test SOURCES ServeSessionTest.cpp
    LINK talvane_serve talvane_simtester talvane_common)
endif()

# The test-time profile pages of the demo on every scenario and of its bus
# trace, their sums held to the bus clock, and the normal run's page loaded in
# headless Chromium (Debian's chromium, which .ci/run installs; without it the
# test fails).
if(TARGET talvane AND NOT CMAKE_CROSSCOMPILING)
  find_program(TALVANE_CHROMIUM NAMES chromium PATHS /usr/bin)
  if(NOT TALVANE_CHROMIUM)
    set(TALVANE_CHROMIUM /usr/bin/chromium)
  endif()
  add_test(NAME profile_pages COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/profile/profile_page.py
    $<TARGET_FILE:talvane> ${TALVANE_CHROMIUM})
  set_tests_properties(profile_pages PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  # A wait row of src/gsm/ edited in a copy of the library's sources: the
  # library alone built from it (two jobs), and the demo's profile against it
  # names the planted waits with no other edit.
  add_test(NAME profile_planted_wait COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/profile/planted_wait.py
    ${PROJECT_SOURCE_DIR} $<TARGET_FILE:talvane> ${CMAKE_CURRENT_BINARY_DIR}/planted_wait)
  set_tests_properties(profile_planted_wait PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} PROCESSORS 2
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()

# trace show --profile of 10^7 short calls, of 50 writes of 1 MB and of 300
# sessions, the traces made by the test: peak resident memory and the page's
# size bounded, its texts clipped, its sums whole.
if(TARGET talvane AND NOT CMAKE_CROSSCOMPILING)
  set(sanitized "")
  if(TALVANE_SANITIZE OR TALVANE_SANITIZE_THREAD)
    set(sanitized --sanitized)
  endif()
  add_test(NAME trace_profile_bounds COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/profile/trace_profile_bounds.py
    $<TARGET_FILE:talvane> ${sanitized})
  set_tests_properties(trace_profile_bounds PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()

# The demo's files as a shell names them: FIFOs (with cat as a reader, a
# reader that leaves, one that takes nothing and a stop meanwhile),
# /dev/stdout, a pipe, files that cannot be written, an earlier record kept
# until the new one is whole.
if(TARGET talvane AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME demo_outputs COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/outputs/demo_outputs.py
    $<TARGET_FILE:talvane>)
  set_tests_properties(demo_outputs PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()

# talvane serve on the network: a PyVISA host on its raw socket (Debian's
# python3-pyvisa with the pyvisa-py backend), and clients that misbehave. The
# scripts run on Debian's own Python, which carries those packages, never the
# first python3 on PATH; where it is missing the tests fail, not skip.
if(TARGET talvane AND NOT CMAKE_CROSSCOMPILING)
  find_program(TALVANE_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT TALVANE_SYSTEM_PYTHON)
    set(TALVANE_SYSTEM_PYTHON /usr/bin/python3)
  endif()
  # pyvisa_vxi11 and host_over_network run in a network namespace of their
  # own (private_network.py: root, as in CI), for the port mapper on port 111.
  foreach(script pyvisa_client bad_clients demo_over_network demo_wrong_protocol pyvisa_vxi11)
    add_test(NAME serve_${script} COMMAND ${TALVANE_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/serve/${script}.py
      $<TARGET_FILE:talvane>)
    set_tests_properties(serve_${script} PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  endforeach()
  # Beside the system's port mapper: Debian's rpcbind (which .ci/run installs)
  # in the test's own network and mount namespace, PyVISA on its default
  # resource name.
  add_test(NAME serve_pyvisa_rpcbind COMMAND ${TALVANE_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/serve/pyvisa_rpcbind.py
    $<TARGET_FILE:talvane>)
  set_tests_properties(serve_pyvisa_rpcbind PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS threads
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  # talvane serve as a USB-serial controller on a pseudo-terminal, pyserial
  # (Debian's python3-serial) on its port, and the demo through the serial line.
  add_test(NAME serve_serial_controller COMMAND ${TALVANE_SYSTEM_PYTHON}
    ${CMAKE_CURRENT_SOURCE_DIR}/serve/serial_controller.py $<TARGET_FILE:talvane>)
  set_tests_properties(serve_serial_controller PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  # A station's C host, unchanged, through the LAN driver against the server.
  add_test(NAME serve_host_over_network COMMAND ${TALVANE_SYSTEM_PYTHON}
    ${CMAKE_CURRENT_SOURCE_DIR}/serve/host_over_network.py $<TARGET_FILE:talvane> $<TARGET_FILE:sim_host>
    $<TARGET_FILE:talvane_lan>)
  set_tests_properties(serve_host_over_network PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()

# The LAN driver face against a fake adapter on 127.0.0.1, loaded from
# TALVANE_GPIB_LIBRARY as the library loads it, called directly and through
# the library's flat functions.
add_executable(lan_face_test LanFaceTest.cpp support/FakeAdapter.cpp support/FakeGateway.cpp)
target_link_libraries(lan_face_test PRIVATE TalvaneDLL talvane_lan_settings talvane_lan_parts talvane_common
  talvane_net talvane_vxi11 talvane_test_support talvane_warnings)
add_dependencies(lan_face_test talvane_lan)
add_test(NAME lan_face_test COMMAND lan_face_test --gtest_filter=-LanFaceBound.*)
set_tests_properties(lan_face_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit
  ENVIRONMENT "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_lan>")
# Its calls held to a bound in real time (a read within its time-out and a
# tenth), apart: not a "unit" test, so valgrind never runs them.
add_test(NAME lan_face_bounds_test COMMAND lan_face_test --gtest_filter=LanFaceBound.*)
set_tests_properties(lan_face_bounds_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
  ENVIRONMENT "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_lan>")

# The C API's own behaviour, through the shared library.
talvane_add_test(NAME c_api_test SOURCES CApiTest.cpp)
target_include_directories(c_api_test PRIVATE ${PROJECT_SOURCE_DIR}/src/capi)
# The files written from the C API's rows and the export table are those the
# generator writes now; a row changed without running it fails here.
add_test(NAME c_api_generated_check COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/src/capi/generate.py --check)
# The C API: every public member of the two classes has its C function with
# the member's parameter names, read from the headers with clang (which
# .ci/run installs) and compared with the rows and talvane_c.h.
find_program(TALVANE_CLANGXX NAMES clang++)
add_test(NAME c_api_coverage_check COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/capi/CApiCoverage.py
  --clang ${TALVANE_CLANGXX} --include ${PROJECT_SOURCE_DIR}/include --rows ${PROJECT_SOURCE_DIR}/src/capi)
# Both checks catch a planted change: a row edited without the generator, and
# two parameters of one type swapped in a row.
add_test(NAME c_api_planted_row_change COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/capi/PlantedRowChange.py
  --clang ${TALVANE_CLANGXX} --source ${PROJECT_SOURCE_DIR} --work ${CMAKE_CURRENT_BINARY_DIR}/capi-planted)

# A station's host program over the C API, built against the installed tree
# like any host and run against the installed simulated station driver; on
# Windows also linked through an import library made from the installed
# TalvaneDLL.def.
# Its source is compiled here as well, as strict C99 against talvane_c.h.
talvane_c_host(capi_host capi/capi_host.c)
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  set(capi_host_windows "")
  if(WIN32)
    find_program(TALVANE_DLLTOOL NAMES ${TALVANE_MINGW_PREFIX}-dlltool dlltool)
    if(NOT TALVANE_DLLTOOL)
      message(FATAL_ERROR "dlltool not found: the C API host test makes an import library with it")
    endif()
    set(capi_host_windows -DDLLTOOL=${TALVANE_DLLTOOL})
  endif()
  add_test(NAME c_api_station_host COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/capi-host -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/capi/capi_host.c
    -DC_COMPILER=${CMAKE_C_COMPILER} -DWINDOWS=${WIN32} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    "-DC_FLAGS=${talvane_host_flags}" ${capi_host_windows} -P ${CMAKE_CURRENT_SOURCE_DIR}/capi/CApiHost.cmake)
  set_tests_properties(c_api_station_host PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# VXI-11: codecs, the server's answers, the server on 127.0.0.1 against bad
# peers, and the LAN face's link against a fake gateway.
talvane_add_test(NAME vxi11_test SOURCES Vxi11Test.cpp support/FakeGateway.cpp LINK talvane_vxi11)
# Its stops timed against their bound of 100 ms: the plain and sanitizer runs,
# not valgrind's (no label unit), which runs them in vxi11_test untimed.
add_test(NAME vxi11_stop_bound_test COMMAND vxi11_test --gtest_filter=Vxi11ServerStop.*)
set_tests_properties(vxi11_stop_bound_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
  LABELS threads ENVIRONMENT "TALVANE_REAL_TIME_BOUNDS=1")

# A host with threads on the simulated station face and the LAN face (against
# a fake instrument socket), the faces loaded as a host loads them.
if(NOT WIN32)
  add_executable(face_threads_test FaceThreadsTest.cpp support/FakeAdapter.cpp)
  target_link_libraries(face_threads_test PRIVATE talvane_simstation_api talvane_common talvane_net talvane_test_support talvane_warnings
    GTest::gmock_main)
  target_compile_definitions(face_threads_test PRIVATE
    TALVANE_SIM_STATION_PATH="$<TARGET_FILE:talvane_simstation>" TALVANE_LAN_PATH="$<TARGET_FILE:talvane_lan>")
  add_dependencies(face_threads_test talvane_simstation talvane_lan)
  add_test(NAME face_threads_test COMMAND face_threads_test)
  set_tests_properties(face_threads_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit
    ENVIRONMENT "TALVANE_SIM_TIME=virtual;TALVANE_SIM_ADDRESS=4")
endif()

# Four host processes tracing into one file at once, through the trace face
# over the simulated station.
# The serial line of a USB-serial GPIB controller over pseudo-terminals: the
# port, the first exchange, and the LAN face over it against a fake
# controller, with the bad days and their bounds in real time (so not
# labelled unit: valgrind does not run it), and memory and descriptors over
# 10 000 exchanges. Its exclusive-open case forks a process as nobody.
if(NOT WIN32)
  add_executable(serial_line_test SerialLineTest.cpp support/FakeController.cpp)
  target_link_libraries(serial_line_test PRIVATE talvane_serial talvane_lan_settings talvane_common
    talvane_test_support talvane_warnings)
  add_dependencies(serial_line_test talvane_lan)
  add_test(NAME serial_line_test COMMAND serial_line_test)
  set_tests_properties(serial_line_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_lan>")
endif()

if(NOT WIN32)
  add_executable(trace_processes_test TraceProcessesTest.cpp)
  target_link_libraries(trace_processes_test PRIVATE talvane_common talvane_test_support talvane_warnings)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/trace-processes)
  target_compile_definitions(trace_processes_test PRIVATE
    TALVANE_TRACE_PATH="$<TARGET_FILE:talvane_trace>" TALVANE_SIM_STATION_PATH="$<TARGET_FILE:talvane_simstation>"
    TALVANE_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/trace-processes")
  add_dependencies(trace_processes_test talvane_trace talvane_simstation)
  add_test(NAME trace_processes_test COMMAND trace_processes_test)
  set_tests_properties(trace_processes_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)
endif()

# The tests of threads, and of several processes at once, carry the label
# "threads": CI runs them again in a build with ThreadSanitizer, where a data
# race fails them. The scripts of talvane serve's tests run on Debian's Python
# and start the instrumented program; the Python package's own tests load the
# library into the interpreter, which is not instrumented, and stay out.
# The target threads_tests builds what they run, and nothing else.
foreach(test serve_session_test serve_pyvisa_client serve_bad_clients serve_demo_over_network serve_demo_wrong_protocol
    serve_host_over_network lan_face_test vxi11_test face_threads_test trace_processes_test lan_face_bounds_test
    station_probe_test serial_line_test serve_serial_controller)
  if(TEST ${test})
    set_property(TEST ${test} APPEND PROPERTY LABELS threads)
  endif()
endforeach()
add_custom_target(threads_tests)
foreach(program serve_session_test lan_face_test vxi11_test face_threads_test trace_processes_test talvane sim_host
    talvane_lan talvane_simstation talvane_trace station_probe_test serial_line_test)
  if(TARGET ${program})
    add_dependencies(threads_tests ${program})
  endif()
endforeach()

# The writers' side of the line: the demo's schema-2 record and its limit
# file, its store, and talvane line into SQLite (counted with the sqlite3
# program) and into a throw-away PostgreSQL server (counted with its psql).
if(TARGET talvane AND TARGET talvane_results AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME line_runs COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/line/line_runs.py
    $<TARGET_FILE:talvane> ${PROJECT_SOURCE_DIR}/cli/demo/limits.json)
  add_test(NAME line_runs_postgresql COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/support/pg_server.py --
    /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/line/line_runs.py $<TARGET_FILE:talvane>
    ${PROJECT_SOURCE_DIR}/cli/demo/limits.json --postgresql)
  set_tests_properties(line_runs line_runs_postgresql PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
    LABELS threads ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  talvane_add_test(NAME line_plan_test STATIC SOURCES LinePlanTest.cpp LINK talvane_line)
endif()

# The line's results store (after threads_tests: its tests of several writers
# at once join that target).
include(${CMAKE_CURRENT_SOURCE_DIR}/results/results.cmake)
