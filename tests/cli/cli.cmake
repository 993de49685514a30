# The talvane program (cli/), run as a shell runs it: exit status, standard
# output and standard error of its one-shot subcommands, its usage errors and
# help; and the program's JSON of outside text. The demo's, the shell's,
# serve's and the trace commands' runs are in demo/, shell/, serve/ and trace/.
if(TARGET talvane)
  talvane_add_test(NAME json_text_test SOURCES cli/JsonTextTest.cpp LINK talvane_cli_words)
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
  # Each subcommand's help lists the program options it takes.
  talvane_cli_test(query_help_lists_sim_and_address 0
    "The program's options it takes[^\n]*\n  --sim [^\n]*\n  --address " query --help)
  set_tests_properties(cli_without_driver PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=${CMAKE_CURRENT_BINARY_DIR}/no-such-gpib-driver.so")
  talvane_cli_test(cli_bad_argument 104 "^$" demo --seed many)
  # A driver and a board but no tester at the address: the line finds no listener.
  talvane_cli_test(cli_tester_not_answering 1 "^$" idn)
  set_tests_properties(cli_tester_not_answering PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_simgpib>")
endif()
