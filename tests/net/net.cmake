# The network layer (net/): the TCP sockets of the LAN face and the talvane
# server on 127.0.0.1, and VXI-11 from the wire up.
talvane_add_test(NAME socket_test SOURCES net/SocketTest.cpp LINK talvane_net)

# VXI-11: codecs, the server's answers, the server on 127.0.0.1 against bad
# peers, and the LAN face's link against a fake gateway.
talvane_add_test(NAME vxi11_test SOURCES net/Vxi11Test.cpp support/FakeGateway.cpp LINK talvane_vxi11)
# Its stops timed against their bound of 100 ms: the plain and sanitizer runs,
# not valgrind's (no label unit), which runs them in vxi11_test untimed.
add_test(NAME vxi11_stop_bound_test COMMAND vxi11_test --gtest_filter=Vxi11ServerStop.*)
set_tests_properties(vxi11_stop_bound_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
  LABELS threads ENVIRONMENT "TALVANE_REAL_TIME_BOUNDS=1")
talvane_threads_tests(vxi11_test PROGRAMS vxi11_test)

# net/ asks which system it is built for in its platform shim alone.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME net_platform_shim_check COMMAND ${CMAKE_COMMAND} -DNET_DIR=${PROJECT_SOURCE_DIR}/net
    -P ${CMAKE_CURRENT_LIST_DIR}/NetPlatformShim.cmake)
endif()
