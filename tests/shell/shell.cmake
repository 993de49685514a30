# talvane shell (cli/Shell.cpp): fed from a pipe, and on a terminal of tmux.

# talvane shell fed from a pipe: the replies on standard output, the failures
# on standard error, exit status 1 when a command failed.
if(TARGET talvane)
  function(talvane_shell_test name arguments input exit output)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane> "-DARGUMENTS=${arguments}"
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/shell -DNAME=${name} "-DINPUT=${input}" -DEXPECTED_EXIT=${exit}
      "-DEXPECTED_OUTPUT=${output}" ${ARGN} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -P ${CMAKE_CURRENT_LIST_DIR}/ShellRun.cmake)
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
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/shell-terminal -P ${CMAKE_CURRENT_LIST_DIR}/ShellTerminal.cmake)
  set_tests_properties(shell_on_a_terminal PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
  # Two shells on terminals with one history file: both shells' lines kept, in libedit's format.
  add_test(NAME shell_two_terminals_share_the_history COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:talvane>
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/shell-shared-history -P ${CMAKE_CURRENT_LIST_DIR}/ShellSharedHistory.cmake)
  set_tests_properties(shell_two_terminals_share_the_history PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()
