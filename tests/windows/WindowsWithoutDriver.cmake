# A station without the NI-488.2 driver: the example host and TalvaneDLL.dll in
# a folder of their own, no GPIB-32.DLL anywhere on the search path and no
# TALVANE_GPIB_LIBRARY. The library must load (the driver is no load-time
# dependency) and the host must be told that the tester cannot be opened.
# Run with -DEMULATOR=... -DHOST=... -DLIBRARY=... -DWORK_DIR=...

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${HOST} ${LIBRARY} DESTINATION ${WORK_DIR})
get_filename_component(host_name ${HOST} NAME)
unset(ENV{TALVANE_GPIB_LIBRARY})
execute_process(COMMAND ${EMULATOR} ${WORK_DIR}/${host_name}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status STREQUAL "2")
  message(FATAL_ERROR "${host_name} exited with ${status}, expected 2 (tester not opened)")
endif()
if(NOT output MATCHES "cannot open the tester at GPIB address 4")
  message(FATAL_ERROR "${host_name} did not report the missing driver")
endif()
