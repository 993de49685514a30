# The test programs. Each area adds its own line.
talvane_add_test(NAME device_link_test STATIC SOURCES DeviceLinkTest.cpp)
talvane_add_test(NAME manager_test STATIC SOURCES ManagerTest.cpp)
talvane_add_test(NAME strings_test STATIC SOURCES StringsTest.cpp)
talvane_add_test(NAME flat_test SOURCES FlatTest.cpp)
talvane_add_test(NAME parse_test STATIC SOURCES ParseTest.cpp)
talvane_add_test(NAME gsm_config_test SOURCES GsmConfigTest.cpp)
talvane_add_test(NAME gsm_call_control_test SOURCES GsmCallControlTest.cpp)
talvane_add_test(NAME gsm_tx_test STATIC SOURCES GsmTxTest.cpp GsmTxFetchTest.cpp GsmTxModulationTest.cpp GsmTxPowerTest.cpp GsmTxRunsTest.cpp)
