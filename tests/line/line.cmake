# The simulated line (cli/line): its plan, and the writers' side of the line:
# the demo's schema-2 record and its limit file, its store, and talvane line
# into SQLite (counted with the sqlite3 program) and into a throw-away
# PostgreSQL server (counted with its psql).
if(TARGET talvane AND TARGET talvane_results AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME line_runs COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/line_runs.py
    $<TARGET_FILE:talvane> ${PROJECT_SOURCE_DIR}/cli/demo/limits.json)
  add_test(NAME line_runs_postgresql COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/support/pg_server.py --
    /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/line_runs.py $<TARGET_FILE:talvane>
    ${PROJECT_SOURCE_DIR}/cli/demo/limits.json --postgresql)
  set_tests_properties(line_runs line_runs_postgresql PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
    LABELS threads ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  talvane_add_test(NAME line_plan_test STATIC SOURCES line/LinePlanTest.cpp LINK talvane_line)
endif()
