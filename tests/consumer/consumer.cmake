# A host outside the tree (this folder's CMakeLists.txt) builds against the
# installed library. Instrumented and cross builds install libraries that a
# plain host compiler cannot link.
if(NOT TALVANE_SANITIZE AND NOT TALVANE_SANITIZE_THREAD AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME install_consumer_test COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/consumer
    -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
  set_tests_properties(install_consumer_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()
