# The test-time profile pages (cli/profile) of the demo on every scenario and
# of its bus trace, their sums held to the bus clock, and the normal run's
# page loaded in headless Chromium (Debian's chromium, which .ci/run installs;
# without it the test fails); and trace show --profile of 10^7 short calls, of
# 50 writes of 1 MB and of 300 sessions, the traces made by the test: peak
# resident memory and the page's size bounded, its texts clipped, its sums
# whole. (results/ loads the line's page in the same Chromium.)
if(TARGET talvane AND NOT CMAKE_CROSSCOMPILING)
  find_program(TALVANE_CHROMIUM NAMES chromium PATHS /usr/bin)
  if(NOT TALVANE_CHROMIUM)
    set(TALVANE_CHROMIUM /usr/bin/chromium)
  endif()
  add_test(NAME profile_pages COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/profile_page.py
    $<TARGET_FILE:talvane> ${TALVANE_CHROMIUM})
  set_tests_properties(profile_pages PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
  # A wait row of src/gsm/ edited in a copy of the library's sources: the
  # library alone built from it (two jobs), and the demo's profile against it
  # names the planted waits with no other edit.
  add_test(NAME profile_planted_wait COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/planted_wait.py
    ${PROJECT_SOURCE_DIR} $<TARGET_FILE:talvane> ${CMAKE_CURRENT_BINARY_DIR}/planted_wait)
  set_tests_properties(profile_planted_wait PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} PROCESSORS 2
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")

  set(sanitized "")
  if(TALVANE_SANITIZE OR TALVANE_SANITIZE_THREAD)
    set(sanitized --sanitized)
  endif()
  add_test(NAME trace_profile_bounds COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/trace_profile_bounds.py
    $<TARGET_FILE:talvane> ${sanitized})
  set_tests_properties(trace_profile_bounds PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
