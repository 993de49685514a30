# The README's tour and the manual's examples as a newcomer runs them after
# ./demo: each shown command run as written (P a fresh install prefix of this
# build), in network and mount namespaces of its own (its servers on their
# default ports, /tmp its own), its output held to the lines the page shows;
# the pages side by side, the longest two real-time demo runs of about 30 s. A
# plain build only: the tour compiles hosts with a plain C compiler, which
# cannot link an instrumented library (as install_consumer_test).
if(TARGET talvane AND NOT TALVANE_SANITIZE AND NOT TALVANE_SANITIZE_THREAD AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME readme_tour COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/readme_tour.py
    ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set_tests_properties(readme_tour PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
