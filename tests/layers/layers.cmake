# Which folder may include or link which, over the whole tree (the table is in
# the script), and the check itself failing on what it must catch.
if(NOT CMAKE_CROSSCOMPILING)
  find_program(TALVANE_LAYERS_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  add_test(NAME layers_check COMMAND ${TALVANE_LAYERS_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_layers.py
    ${PROJECT_SOURCE_DIR} --work ${CMAKE_CURRENT_BINARY_DIR}/layers)
  add_test(NAME layers_check_catches_planted_faults COMMAND ${TALVANE_LAYERS_PYTHON}
    ${CMAKE_CURRENT_LIST_DIR}/planted_test.py ${PROJECT_SOURCE_DIR})
  set_tests_properties(layers_check layers_check_catches_planted_faults PROPERTIES
    TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
