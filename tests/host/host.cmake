# A station's host program in C (sim_host.c), built against the installed
# tree like any host and run against the installed simulated station driver.
# Its source is compiled here as well, as strict C99 against the umbrella
# header, so that a header that stops being C fails the build.
talvane_c_host(sim_host host/sim_host.c)
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME sim_station_host COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/sim-host -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/sim_host.c
    -DC_COMPILER=${CMAKE_C_COMPILER} -DWINDOWS=${WIN32} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    "-DC_FLAGS=${talvane_host_flags}" -P ${CMAKE_CURRENT_LIST_DIR}/SimHost.cmake)
  set_tests_properties(sim_station_host PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()
# The serve tests run it over the network (serve/host_over_network.py).
talvane_threads_tests(PROGRAMS sim_host)
