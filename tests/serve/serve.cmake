# talvane serve (cli/serve): its framing and sessions on the simulated bus and
# tester, its usage errors, and the server on the network and on a
# pseudo-terminal against real clients (PyVISA, pyserial, a station's C host).

# talvane serve's framing and sessions on the simulated bus and tester.
if(TARGET talvane_serve)
  talvane_add_test(NAME serve_session_test SOURCES serve/ServeSessionTest.cpp
    LINK talvane_serve talvane_simtester talvane_common)
  talvane_threads_tests(serve_session_test PROGRAMS serve_session_test)
endif()

if(TARGET talvane)
  # talvane serve: its usage errors and its exit statuses in its help.
  talvane_cli_test(serve_help_exit_codes 0
    "Exit status:\n  0 +stopped[^\n]*\n  2 +cannot listen on the address and port\n  3 +the simulated station could not start"
    serve --help)
  talvane_cli_test(serve_refuses_an_unknown_protocol 105 "^$" serve --protocol gpib)
  talvane_cli_test(serve_refuses_sim 109 "^$" serve --sim)
  talvane_cli_test(serve_unknown_scenario 3 "^$" serve --port 0 --scenario no-such)
  if(NOT WIN32)
    # serve --pty: the adapter protocol only, and what its options need.
    talvane_cli_error_test(serve_pty_refuses_raw 105 "--pty: serves the adapter protocol" serve --protocol raw --pty)
    talvane_cli_error_test(serve_dialect_needs_pty 107 "--dialect requires --pty" serve --dialect ar488)
    talvane_cli_error_test(serve_unplug_needs_a_link 107 "--unplug-after requires --pty-link" serve --pty --unplug-after 2)
  endif()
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
    add_test(NAME serve_${script} COMMAND ${TALVANE_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/${script}.py
      $<TARGET_FILE:talvane>)
    set_tests_properties(serve_${script} PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  endforeach()
  # Beside the system's port mapper: Debian's rpcbind (which .ci/run installs)
  # in the test's own network and mount namespace, PyVISA on its default
  # resource name.
  add_test(NAME serve_pyvisa_rpcbind COMMAND ${TALVANE_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/pyvisa_rpcbind.py
    $<TARGET_FILE:talvane>)
  set_tests_properties(serve_pyvisa_rpcbind PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS threads
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  # talvane serve as a USB-serial controller on a pseudo-terminal, pyserial
  # (Debian's python3-serial) on its port, and the demo through the serial line.
  add_test(NAME serve_serial_controller COMMAND ${TALVANE_SYSTEM_PYTHON}
    ${CMAKE_CURRENT_LIST_DIR}/serial_controller.py $<TARGET_FILE:talvane>)
  set_tests_properties(serve_serial_controller PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  # A station's C host, unchanged, through the LAN driver against the server.
  add_test(NAME serve_host_over_network COMMAND ${TALVANE_SYSTEM_PYTHON}
    ${CMAKE_CURRENT_LIST_DIR}/host_over_network.py $<TARGET_FILE:talvane> $<TARGET_FILE:sim_host>
    $<TARGET_FILE:talvane_lan>)
  set_tests_properties(serve_host_over_network PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  talvane_threads_tests(serve_pyvisa_client serve_bad_clients serve_demo_over_network serve_demo_wrong_protocol
    serve_host_over_network serve_serial_controller PROGRAMS talvane sim_host talvane_lan)
endif()
