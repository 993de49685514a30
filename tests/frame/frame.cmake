# The shared library as a host meets it (src/frame): the flat functions, the
# module loaded and unloaded at run time, the symbols it exports, and the
# flat-function example host.
talvane_add_test(NAME flat_test SOURCES frame/FlatTest.cpp)

# Module load and unload: the library is loaded at run time, not linked.
add_executable(frame_test frame/FrameTest.cpp)
target_link_libraries(frame_test PRIVATE talvane_simgpib talvane_test_support talvane_warnings ${CMAKE_DL_LIBS})
target_compile_definitions(frame_test PRIVATE
  TALVANE_LIBRARY_PATH="$<TARGET_FILE:TalvaneDLL>"
  TALVANE_LIBRARY_NAME="$<TARGET_FILE_NAME:TalvaneDLL>"
  TALVANE_SIMBUS_PATH="$<TARGET_FILE:talvane_simgpib>")
add_dependencies(frame_test TalvaneDLL)
add_test(NAME frame_test COMMAND frame_test)
set_tests_properties(frame_test PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT} LABELS unit)

# The shared library exports its contract and nothing else (the DLL's check
# is in windows/).
if(NOT WIN32 AND NOT APPLE)
  add_test(NAME exported_symbols_check COMMAND ${CMAKE_COMMAND} -DFORMAT=elf -DNM=${CMAKE_NM}
    -DLIBRARY=$<TARGET_FILE:TalvaneDLL> -DINCLUDE_DIR=${PROJECT_SOURCE_DIR}/include/talvane
    -P ${CMAKE_CURRENT_LIST_DIR}/ExportedSymbols.cmake)
endif()

# The flat-function example host, against the simulated bus with no tester on
# it (a separate program cannot plug one in): every call still runs and gives
# its fixed result. With no driver library at all it cannot open the tester.
if(TARGET flat_host)
  add_test(NAME flat_host_example COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:flat_host> -DARGUMENTS=--dry-run -DEXPECTED_EXIT=0
    "-DEXPECTED_OUTPUT=every call ran; fixed results as documented"
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${PROJECT_SOURCE_DIR}/examples/RunExample.cmake)
  set_tests_properties(flat_host_example PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=$<TARGET_FILE:talvane_simgpib>" TIMEOUT ${TALVANE_TEST_TIMEOUT})
  add_test(NAME flat_host_example_without_driver COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:flat_host>
    -DEXPECTED_EXIT=2 "-DEXPECTED_OUTPUT=cannot open the tester at GPIB address 4"
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${PROJECT_SOURCE_DIR}/examples/RunExample.cmake)
  set_tests_properties(flat_host_example_without_driver PROPERTIES
    ENVIRONMENT "TALVANE_GPIB_LIBRARY=${CMAKE_CURRENT_BINARY_DIR}/no-such-gpib-driver.so" TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()
