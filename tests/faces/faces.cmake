# The driver faces (drivers/, common/): what they share (transcript and trace
# lines, the replay's matching, the reading of ++ver), the LAN face against a
# fake adapter, the simulated station driver, and a host with threads on two
# faces. The trace and replay faces are in trace/.

# What the driver faces share: transcript and trace lines, the replay's matching.
talvane_add_test(NAME driver_lines_test SOURCES faces/DriverLinesTest.cpp LINK talvane_common)

# The one reading of a GPIB controller's ++ver answer, the station probe's and
# the LAN face's.
talvane_add_test(NAME adapter_version_test SOURCES faces/AdapterVersionTest.cpp LINK talvane_common)

# The LAN driver face against a fake adapter on 127.0.0.1, loaded from
# TALVANE_GPIB_LIBRARY as the library loads it, called directly and through
# the library's flat functions.
add_executable(lan_face_test faces/LanFaceTest.cpp faces/FakeAdapter.cpp support/FakeGateway.cpp)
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
talvane_threads_tests(lan_face_test lan_face_bounds_test PROGRAMS lan_face_test talvane_lan)

# The simulated station driver: its settings as a host sets them, and the
# driver in a host that loads TalvaneDLL at run time. (A station's host
# program in C against the installed driver is in host/.)
talvane_add_test(NAME sim_station_settings_test SOURCES faces/SimStationSettingsTest.cpp LINK talvane_simstation_settings)
if(NOT WIN32)
  add_executable(sim_station_driver_test faces/SimStationDriverTest.cpp)
  target_link_libraries(sim_station_driver_test PRIVATE talvane_simstation_api talvane_test_support talvane_warnings ${CMAKE_DL_LIBS})
  target_compile_definitions(sim_station_driver_test PRIVATE
    TALVANE_LIBRARY_PATH="$<TARGET_FILE:TalvaneDLL>"
    TALVANE_SIM_STATION_PATH="$<TARGET_FILE:talvane_simstation>")
  add_dependencies(sim_station_driver_test TalvaneDLL talvane_simstation)
  add_test(NAME sim_station_driver_test COMMAND sim_station_driver_test)
  set_tests_properties(sim_station_driver_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT
    "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_simstation>;TALVANE_SIM_SCENARIO=no-edge;TALVANE_SIM_TIME=virtual;TALVANE_SIM_ADDRESS=4")
endif()

# A host with threads on the simulated station face and the LAN face (against
# a fake instrument socket), the faces loaded as a host loads them.
if(NOT WIN32)
  add_executable(face_threads_test faces/FaceThreadsTest.cpp faces/FakeAdapter.cpp)
  target_link_libraries(face_threads_test PRIVATE talvane_simstation_api talvane_common talvane_net talvane_test_support talvane_warnings
    GTest::gmock_main)
  target_compile_definitions(face_threads_test PRIVATE
    TALVANE_SIM_STATION_PATH="$<TARGET_FILE:talvane_simstation>" TALVANE_LAN_PATH="$<TARGET_FILE:talvane_lan>")
  add_dependencies(face_threads_test talvane_simstation talvane_lan)
  add_test(NAME face_threads_test COMMAND face_threads_test)
  set_tests_properties(face_threads_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit
    ENVIRONMENT "TALVANE_SIM_TIME=virtual;TALVANE_SIM_ADDRESS=4")
  talvane_threads_tests(face_threads_test PROGRAMS face_threads_test talvane_simstation talvane_lan)
endif()
