# What the C host tests share: install the build into a fresh prefix and
# compile a C host with nothing but the installed headers and library, strict
# C99, as a station would build it.
#   BUILD_DIR, WORK_DIR, C_COMPILER, C_FLAGS, WINDOWS as the scripts take them.

# Runs a command; any failure ends the script with its output.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${output}${errors}")
  endif()
endfunction()

# A fresh prefix under WORK_DIR with the build installed in it; sets prefix
# and driver (the installed simulated station driver).
macro(install_for_host)
  set(prefix ${WORK_DIR}/prefix)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  if(WINDOWS)
    # The host's folder holds the program and TalvaneDLL.dll, as on a station;
    # the driver stays in its own folder.
    file(COPY ${prefix}/bin/TalvaneDLL.dll DESTINATION ${WORK_DIR})
    set(driver ${prefix}/lib/talvane-simstation/GPIB-32.dll)
  else()
    set(driver ${prefix}/lib/libtalvane_simstation.so)
  endif()
  if(NOT EXISTS ${driver})
    message(FATAL_ERROR "the simulated station driver is not installed at ${driver}")
  endif()
endmacro()

# Compiles source into the program host in WORK_DIR against the installed
# library, or on Windows against the import library given (the install's
# libTalvaneDLL.dll.a when none is).
function(build_host source host)
  set(flags -std=c99 -Wall -Wextra -Wpedantic -Werror ${C_FLAGS} -I${prefix}/include)
  if(WINDOWS)
    set(import_library ${prefix}/lib/libTalvaneDLL.dll.a)
    if(ARGC GREATER 2)
      set(import_library ${ARGV2})
    endif()
    run(${C_COMPILER} ${flags} ${source} ${import_library} -static-libgcc -o ${host})
  else()
    run(${C_COMPILER} ${flags} ${source} -L${prefix}/lib -lTalvaneDLL -Wl,-rpath,${prefix}/lib -o ${host})
  endif()
endfunction()

# Runs host with the arguments (a list) and the settings (NAME=value, a list)
# against the installed driver in virtual time, every other simulated-station
# setting unset, and appends to failures (in the caller's scope) what differs
# from the exit status and the regexes for standard output and error.
function(run_host name host settings arguments expected_exit expected_output expected_errors)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env
      --unset=TALVANE_SIM_ADDRESS --unset=TALVANE_SIM_SCENARIO --unset=TALVANE_SIM_SEED
      TALVANE_GPIB_LIBRARY=${driver} TALVANE_SIM_TIME=virtual ${settings}
      ${EMULATOR} ${host} ${arguments}
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
  string(REPLACE "\r\n" "\n" output "${output}")
  string(REPLACE "\r\n" "\n" errors "${errors}")
  message("-- ${name}: exit ${status}\n${output}${errors}")
  if(NOT status STREQUAL expected_exit)
    list(APPEND failures "${name}: exit ${status}, expected ${expected_exit}")
  endif()
  if(NOT output MATCHES "${expected_output}")
    list(APPEND failures "${name}: the output does not match ${expected_output}")
  endif()
  if(NOT errors MATCHES "${expected_errors}")
    list(APPEND failures "${name}: standard error does not match ${expected_errors}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()
