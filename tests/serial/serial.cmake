# The serial line of a USB-serial GPIB controller over pseudo-terminals: the
# port, the first exchange, and the LAN face over it against a fake
# controller, with the bad days and their bounds in real time (so not
# labelled unit: valgrind does not run it), and memory and descriptors over
# 10 000 exchanges. Its exclusive-open case forks a process as nobody.
# (talvane serve --pty is in serve/, the serial code under wine in windows/.)
if(NOT WIN32)
  add_executable(serial_line_test serial/SerialLineTest.cpp serial/FakeController.cpp)
  target_link_libraries(serial_line_test PRIVATE talvane_serial talvane_lan_settings talvane_common
    talvane_test_support talvane_warnings)
  add_dependencies(serial_line_test talvane_lan)
  add_test(NAME serial_line_test COMMAND serial_line_test)
  set_tests_properties(serial_line_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_lan>")
  talvane_threads_tests(serial_line_test PROGRAMS serial_line_test)
endif()
