# The trace and replay drivers (drivers/trace, drivers/replay) and the
# program's trace commands: the faces in front of a scripted driver, a session
# traced over the simulated station and replayed, four processes tracing into
# one file, and talvane trace show and talvane replay reading it back.

# The trace commands read a file; the options that choose a tester are refused.
if(TARGET talvane)
  talvane_cli_error_test(trace_show_csv_and_json_is_a_usage_error 108
    "--csv excludes --json \\(run 'talvane trace show --help'\\)\n$" trace show --csv --json no-such.trace)
  talvane_cli_test(trace_show_help_lists_json 0 "The program's options it takes[^\n]*\n  --json " trace show --help)
  talvane_cli_test(trace_show_refuses_sim 109 "^$" --sim trace show no-such.trace)
  talvane_cli_test(replay_refuses_the_json_flag 109 "^$" replay --json no-such.trace)
endif()

# The trace and replay drivers under a host program: one session traced over the
# simulated station, replayed, replayed with one changed line, and the trace
# read back by `talvane trace show` and `talvane replay`.
if(TARGET talvane)
  add_executable(station_host trace/StationHost.cpp)
  target_include_directories(station_host PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(station_host PRIVATE talvane_simtester talvane_warnings ${CMAKE_DL_LIBS})
  add_dependencies(station_host TalvaneDLL talvane_trace talvane_replay)
  if(WIN32)
    # Under wine TalvaneDLL.dll is found by name beside the program; the
    # script hands the programs every other path on wine's drive Z:.
    target_compile_definitions(station_host PRIVATE TALVANE_LIBRARY_PATH="$<TARGET_FILE_NAME:TalvaneDLL>")
  else()
    target_compile_definitions(station_host PRIVATE TALVANE_LIBRARY_PATH="$<TARGET_FILE:TalvaneDLL>")
  endif()
  add_test(NAME trace_replay_session COMMAND ${CMAKE_COMMAND}
    -DHOST=$<TARGET_FILE:station_host> -DPROGRAM=$<TARGET_FILE:talvane>
    -DTRACE_DRIVER=$<TARGET_FILE:talvane_trace> -DREPLAY_DRIVER=$<TARGET_FILE:talvane_replay>
    -DBUS_DRIVER=$<TARGET_FILE:talvane_simgpib> -DWINDOWS=${WIN32}
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/trace-session
    -P ${CMAKE_CURRENT_LIST_DIR}/TraceSession.cmake)
  set_tests_properties(trace_replay_session PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# The C host of a station traced over the simulated station driver and replayed.
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME trace_station_host COMMAND ${CMAKE_COMMAND} -DHOST=$<TARGET_FILE:sim_host>
    -DTRACE_DRIVER=$<TARGET_FILE:talvane_trace> -DREPLAY_DRIVER=$<TARGET_FILE:talvane_replay>
    -DSTATION_DRIVER=$<TARGET_FILE:talvane_simstation> -DWINDOWS=${WIN32}
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/trace-station
    -P ${CMAKE_CURRENT_LIST_DIR}/TraceStation.cmake)
  set_tests_properties(trace_station_host PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# The trace driver in front of a scripted driver (a call of a fixed real
# length, a read that fails after some bytes) and the replay driver's reads,
# each face in a process of its own.
add_library(talvane_scripted_driver SHARED trace/ScriptedDriver.cpp)
target_link_libraries(talvane_scripted_driver PRIVATE talvane_warnings)
add_executable(trace_faces_test trace/TraceFacesTest.cpp)
target_link_libraries(trace_faces_test PRIVATE talvane_common talvane_test_support talvane_warnings)
add_dependencies(trace_faces_test talvane_scripted_driver talvane_trace talvane_replay)
if(WIN32)
  target_sources(talvane_scripted_driver PRIVATE ${TALVANE_FACE_DEF})
  set_target_properties(talvane_scripted_driver PROPERTIES PREFIX "" OUTPUT_NAME GPIB-32
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/talvane-scripted
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/talvane-scripted)
  set(drive "Z:")
else()
  set(drive "")
endif()
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME trace_face_test COMMAND trace_faces_test --gtest_filter=TraceFace.* trace
    ${drive}$<TARGET_FILE:talvane_trace> ${drive}$<TARGET_FILE:talvane_scripted_driver>
    ${drive}${CMAKE_CURRENT_BINARY_DIR}/trace-face.trace)
  add_test(NAME replay_face_test COMMAND trace_faces_test --gtest_filter=ReplayFace.* replay
    ${drive}$<TARGET_FILE:talvane_replay> ${drive}${CMAKE_CURRENT_BINARY_DIR}/replay-face.trace)
  set_tests_properties(trace_face_test replay_face_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)
  # Each in a process of its own, since a face reads its settings once.
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/trace-face-default)
  add_test(NAME trace_face_default_file_test COMMAND trace_faces_test --gtest_filter=TraceFaceDefault.* trace-default
    ${drive}$<TARGET_FILE:talvane_trace> ${drive}$<TARGET_FILE:talvane_scripted_driver>
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/trace-face-default)
  set_tests_properties(trace_face_default_file_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)
  foreach(kind none empty folder garbage)
    add_test(NAME replay_face_${kind}_recording_test COMMAND trace_faces_test --gtest_filter=ReplayFaceUnreadable.*
      replay-unreadable ${drive}$<TARGET_FILE:talvane_replay> ${kind} ${drive}${CMAKE_CURRENT_BINARY_DIR}/replay-face-${kind})
    set_tests_properties(replay_face_${kind}_recording_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)
  endforeach()
endif()

# Four host processes tracing into one file at once, through the trace face
# over the simulated station.
if(NOT WIN32)
  add_executable(trace_processes_test trace/TraceProcessesTest.cpp)
  target_link_libraries(trace_processes_test PRIVATE talvane_common talvane_test_support talvane_warnings)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/trace-processes)
  target_compile_definitions(trace_processes_test PRIVATE
    TALVANE_TRACE_PATH="$<TARGET_FILE:talvane_trace>" TALVANE_SIM_STATION_PATH="$<TARGET_FILE:talvane_simstation>"
    TALVANE_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/trace-processes")
  add_dependencies(trace_processes_test talvane_trace talvane_simstation)
  add_test(NAME trace_processes_test COMMAND trace_processes_test)
  set_tests_properties(trace_processes_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)
  talvane_threads_tests(trace_processes_test PROGRAMS trace_processes_test talvane_trace talvane_simstation)
endif()
