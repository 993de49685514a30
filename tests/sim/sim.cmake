# The simulated tester (sim/tester): every command line the library sends, its
# SCPI reading, the handset's signalling, its measurement replies, the faults
# of its scenarios, and the library against it.
talvane_add_test(NAME sim_tester_walk_test SOURCES sim/SimTesterWalkTest.cpp LINK talvane_simtester)
talvane_add_test(NAME sim_tester_scpi_test SOURCES sim/SimTesterScpiTest.cpp LINK talvane_simtester)
talvane_add_test(NAME sim_tester_handset_test SOURCES sim/SimTesterHandsetTest.cpp LINK talvane_simtester)
talvane_add_test(NAME sim_tester_measurement_test SOURCES sim/SimTesterMeasurementTest.cpp LINK talvane_simtester)
talvane_add_test(NAME sim_tester_scenario_test SOURCES sim/SimTesterScenarioTest.cpp LINK talvane_simtester)
talvane_add_test(NAME sim_tester_library_test SOURCES sim/SimTesterLibraryTest.cpp LINK talvane_simtester)
