# The test programs. Each area adds its own line.
talvane_add_test(NAME device_link_test STATIC SOURCES DeviceLinkTest.cpp)
talvane_add_test(NAME manager_test STATIC SOURCES ManagerTest.cpp)
talvane_add_test(NAME strings_test STATIC SOURCES StringsTest.cpp)
talvane_add_test(NAME flat_test SOURCES FlatTest.cpp)
talvane_add_test(NAME parse_test STATIC SOURCES ParseTest.cpp)
talvane_add_test(NAME channel_rule_test STATIC SOURCES ChannelRuleTest.cpp)
talvane_add_test(NAME rf_commands_test STATIC SOURCES RfCommandsTest.cpp)
talvane_add_test(NAME tool_object_test SOURCES ToolObjectTest.cpp)
talvane_add_test(NAME tool_gsm_test SOURCES ToolGsmTest.cpp)
talvane_add_test(NAME tool_egprs_test SOURCES ToolEgprsTest.cpp)
talvane_add_test(NAME gsm_config_test SOURCES GsmConfigTest.cpp)
talvane_add_test(NAME gsm_call_control_test SOURCES GsmCallControlTest.cpp)
talvane_add_test(NAME gsm_receiver_test SOURCES GsmReceiverTest.cpp)
talvane_add_test(NAME gsm_blocking_test SOURCES GsmBlockingTest.cpp)
# The flat-function example host, against the simulated bus with no tester on
# it (a separate program cannot plug one in): every call still runs and gives
# its fixed result. With no driver library at all it cannot open the tester.
if(TARGET flat_host)
  add_test(NAME flat_host_example COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:flat_host> -DEXPECTED_EXIT=0
    "-DEXPECTED_OUTPUT=every call ran; fixed results as documented"
    -P ${PROJECT_SOURCE_DIR}/examples/RunExample.cmake)
  set_tests_properties(flat_host_example PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_simgpib>" TIMEOUT ${TALVANE_TEST_TIMEOUT})
  add_test(NAME flat_host_example_without_driver COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:flat_host>
    -DEXPECTED_EXIT=2 "-DEXPECTED_OUTPUT=cannot open the tester at GPIB address 4"
    -P ${PROJECT_SOURCE_DIR}/examples/RunExample.cmake)
  set_tests_properties(flat_host_example_without_driver PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=${CMAKE_CURRENT_BINARY_DIR}/no-such-gpib-driver.so" TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()
