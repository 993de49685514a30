# The line's results store (results/): the record check, SHA-256, UUIDs and
# times, the SQLite store and its bad files, and with a throw-away PostgreSQL
# server of their own (support/pg_server.py) the server store, the station's
# queue and its forwarding, and eight writers at once on each engine.

if(TARGET talvane_results)
  find_package(nlohmann_json REQUIRED)
  add_executable(results_store_test ${CMAKE_CURRENT_LIST_DIR}/CommonTest.cpp ${CMAKE_CURRENT_LIST_DIR}/StoreTest.cpp)
  target_link_libraries(results_store_test PRIVATE talvane_results talvane_common nlohmann_json::nlohmann_json
    GTest::gmock_main talvane_warnings)
  target_include_directories(results_store_test PRIVATE ${PROJECT_SOURCE_DIR}/include)
  add_test(NAME results_store_test COMMAND results_store_test)
  set_tests_properties(results_store_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)
endif()

if(TARGET talvane_results)
  find_package(PostgreSQL REQUIRED)
  add_executable(results_server_test ${CMAKE_CURRENT_LIST_DIR}/ServerTest.cpp)
  target_link_libraries(results_server_test PRIVATE talvane_results talvane_common nlohmann_json::nlohmann_json
    PostgreSQL::PostgreSQL GTest::gmock_main talvane_warnings)
  add_test(NAME results_server_test COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/../support/pg_server.py --
    $<TARGET_FILE:results_server_test>)
  set_tests_properties(results_server_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS threads)
  talvane_threads_tests(PROGRAMS results_server_test)
endif()

# The Windows program has no store: `results` says so in one line.
if(WIN32 AND TARGET talvane)
  add_test(NAME results_windows_without_store COMMAND talvane results add record.json)
  set_tests_properties(results_windows_without_store PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
    PASS_REGULAR_EXPRESSION "talvane results: this build has no results store")
endif()

# The program's results subcommands as an operator runs them, read back with
# sqlite3 and psql.
if(TARGET talvane_results AND TARGET talvane)
  add_test(NAME results_cli COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/../support/pg_server.py --
    /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/results_cli.py $<TARGET_FILE:talvane>)
  set_tests_properties(results_cli PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# The frame's filter options (cli/results).
if(TARGET talvane_cli_results)
  add_executable(results_frame_test ${CMAKE_CURRENT_LIST_DIR}/FrameTest.cpp)
  target_link_libraries(results_frame_test PRIVATE talvane_cli_results GTest::gmock_main talvane_warnings)
  add_test(NAME results_frame_test COMMAND results_frame_test)
  set_tests_properties(results_frame_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)
endif()

# The line's limit files and figures, pure over plain rows: no database.
talvane_add_test(NAME results_limit_set_test STATIC SOURCES results/LimitSetTest.cpp LINK talvane_results_figures)
talvane_add_test(NAME results_figures_test STATIC SOURCES results/FiguresTest.cpp LINK talvane_results_figures)

# The line's figures through a real SQLite store (talvane results add, then
# yield, cpk, failures, drift, rejudge and page against the figures' hand
# fixtures; the same through a throw-away PostgreSQL server), and the line's
# page in headless Chromium as the profile page is.
if(TARGET talvane AND TARGET talvane_results AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME results_figures_cli COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/figures_cli.py
    $<TARGET_FILE:talvane>)
  add_test(NAME results_line_page COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/line_page.py
    $<TARGET_FILE:talvane> ${TALVANE_CHROMIUM})
  add_test(NAME results_figures_cli_postgresql COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/support/pg_server.py
    -- /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/figures_cli.py $<TARGET_FILE:talvane> --postgresql)
  set_tests_properties(results_figures_cli results_line_page results_figures_cli_postgresql PROPERTIES
    TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
