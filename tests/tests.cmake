# The test programs. Each area adds its own line.
talvane_add_test(NAME device_link_test STATIC SOURCES DeviceLinkTest.cpp)
talvane_add_test(NAME manager_test STATIC SOURCES ManagerTest.cpp)
talvane_add_test(NAME strings_test STATIC SOURCES StringsTest.cpp)
talvane_add_test(NAME flat_test SOURCES FlatTest.cpp)
talvane_add_test(NAME parse_test STATIC SOURCES ParseTest.cpp)
talvane_add_test(NAME channel_rule_test STATIC SOURCES ChannelRuleTest.cpp)
talvane_add_test(NAME rf_commands_test STATIC SOURCES RfCommandsTest.cpp)
talvane_add_test(NAME tool_object_test SOURCES ToolObjectTest.cpp)
