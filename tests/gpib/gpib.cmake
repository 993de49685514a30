# The library's GPIB layer (src/gpib): the device link, the manager, the RF
# set-up and the channel rule, and the run-time binding of the NI-488.2 driver.
talvane_add_test(NAME device_link_test STATIC SOURCES gpib/DeviceLinkTest.cpp)
talvane_add_test(NAME manager_test STATIC SOURCES gpib/ManagerTest.cpp)
talvane_add_test(NAME channel_rule_test STATIC SOURCES gpib/ChannelRuleTest.cpp)
talvane_add_test(NAME rf_commands_test STATIC SOURCES gpib/RfCommandsTest.cpp)

# The driver binding: the binding of common/ as one unit over drivers of each
# shape (the partial drivers export their calls undecorated on Windows, as a
# station's driver does); then the library's binding, each scenario in a
# process of its own.
add_library(talvane_partial_driver SHARED gpib/PartialDriver.cpp)
add_library(talvane_partial_driver_no_status SHARED gpib/PartialDriver.cpp)
target_compile_definitions(talvane_partial_driver_no_status PRIVATE PARTIAL_DRIVER_NO_STATUS)
if(WIN32)
  set_target_properties(talvane_partial_driver talvane_partial_driver_no_status PROPERTIES PREFIX "")
  target_link_options(talvane_partial_driver PRIVATE -Wl,--kill-at)
  target_link_options(talvane_partial_driver_no_status PRIVATE -Wl,--kill-at)
endif()
# The driver with the NI names and ibdev only in a process of its own, its
# bus with the plain names (on Linux): no two drivers' status words share
# names in one process.
if(WIN32)
  set(unit_partial_bus talvane_simgpib)
else()
  set(unit_partial_bus talvane_simgpib_plain)
endif()
talvane_add_test(NAME binding_unit_test STATIC SOURCES gpib/BindingTest.cpp LINK talvane_common)
talvane_add_test(NAME binding_unit_partial_test STATIC SOURCES gpib/BindingTest.cpp LINK talvane_common
  SIMBUS ${unit_partial_bus})
target_compile_definitions(binding_unit_partial_test PRIVATE TALVANE_BINDING_UNIT_PARTIAL)
foreach(test binding_unit_test binding_unit_partial_test)
  target_compile_definitions(${test} PRIVATE TALVANE_BINDING_UNIT
    TALVANE_PARTIAL_DRIVER="$<TARGET_FILE:talvane_partial_driver>"
    TALVANE_PARTIAL_DRIVER_NAME="$<TARGET_FILE_NAME:talvane_partial_driver>"
    TALVANE_PARTIAL_DRIVER_NO_STATUS="$<TARGET_FILE:talvane_partial_driver_no_status>"
    TALVANE_PARTIAL_DRIVER_NO_STATUS_NAME="$<TARGET_FILE_NAME:talvane_partial_driver_no_status>")
  add_dependencies(${test} talvane_partial_driver talvane_partial_driver_no_status)
endforeach()
if(NOT WIN32)
  target_compile_definitions(binding_unit_test PRIVATE TALVANE_PLAIN_DRIVER="$<TARGET_FILE:talvane_simgpib_plain>")
  add_dependencies(binding_unit_test talvane_simgpib_plain)
endif()
talvane_add_test(NAME binding_absent_test STATIC SOURCES gpib/BindingTest.cpp
  DRIVER ${CMAKE_CURRENT_BINARY_DIR}/no-such-driver/libgpib.so.0)
target_compile_definitions(binding_absent_test PRIVATE TALVANE_BINDING_ABSENT)
if(NOT WIN32)
  talvane_add_test(NAME binding_plain_names_test STATIC SOURCES gpib/BindingTest.cpp
    SIMBUS talvane_simgpib_plain DRIVER $<TARGET_FILE:talvane_simgpib_plain>)
  target_compile_definitions(binding_plain_names_test PRIVATE TALVANE_BINDING_PLAIN_NAMES)

  # The bus it controls carries the plain status names, so that its globals and
  # the partial drivers' do not share names in one process.
  talvane_add_test(NAME binding_partial_test STATIC SOURCES gpib/BindingTest.cpp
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
  talvane_add_test(NAME binding_default_test STATIC SOURCES gpib/BindingTest.cpp SIMBUS talvane_simgpib_plain)
  target_compile_definitions(binding_default_test PRIVATE TALVANE_BINDING_DEFAULT)
  add_dependencies(binding_default_test talvane_partial_driver)
  set_tests_properties(binding_default_test PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=;LD_LIBRARY_PATH=${default_driver_dir}")

  # The manager over a driver whose reads fail after delivering their bytes;
  # the bus that records the sleeps carries the plain status names, as above.
  add_library(talvane_cut_short_driver SHARED gpib/CutShortDriver.cpp)
  talvane_add_test(NAME manager_cut_short_test STATIC SOURCES gpib/ManagerCutShortTest.cpp
    SIMBUS talvane_simgpib_plain DRIVER $<TARGET_FILE:talvane_cut_short_driver>)
  add_dependencies(manager_cut_short_test talvane_cut_short_driver)
endif()
