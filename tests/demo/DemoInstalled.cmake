# Installs the build into a fresh prefix and runs the installed `talvane demo
# --fast` from another folder: the program finds the simulated station and bus
# where the install put them, with nothing set in the environment.
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<dir> -P DemoInstalled.cmake

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TALVANE_GPIB_LIBRARY ${prefix}/bin/talvane demo --fast
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
message("${output}${errors}")
if(NOT status EQUAL 0 OR NOT output MATCHES "PASS: 57 of 57 passed")
  message(FATAL_ERROR "the installed talvane demo exited with ${status}")
endif()
