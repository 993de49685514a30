# A station's host program against the simulated station driver, as a station
# would run it: installs the build into a fresh prefix, compiles the C host
# (sim_host.c) with nothing but the installed headers and library, strict
# C99, and runs it with TALVANE_GPIB_LIBRARY naming the installed driver, in
# virtual time, once for each row of the table below.
#
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<dir> -DSOURCE=<sim_host.c> -DC_COMPILER=<cc>
#         [-DWINDOWS=ON -DEMULATOR=<wine>] [-DC_FLAGS=<flags;...>] -P SimHost.cmake

cmake_minimum_required(VERSION 3.16)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${output}${errors}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(flags -std=c99 -Wall -Wextra -Wpedantic -Werror ${C_FLAGS} -I${prefix}/include)
if(WINDOWS)
  # The host's folder holds the program and TalvaneDLL.dll, as on a station;
  # the driver stays in its own folder.
  set(host ${WORK_DIR}/sim_host.exe)
  run(${C_COMPILER} ${flags} ${SOURCE} ${prefix}/lib/libTalvaneDLL.dll.a -static-libgcc -o ${host})
  file(COPY ${prefix}/bin/TalvaneDLL.dll DESTINATION ${WORK_DIR})
  set(driver ${prefix}/lib/talvane-simstation/GPIB-32.dll)
else()
  set(host ${WORK_DIR}/sim_host)
  run(${C_COMPILER} ${flags} ${SOURCE} -L${prefix}/lib -lTalvaneDLL -Wl,-rpath,${prefix}/lib -o ${host})
  set(driver ${prefix}/lib/libtalvane_simstation.so)
endif()
if(NOT EXISTS ${driver})
  message(FATAL_ERROR "the simulated station driver is not installed at ${driver}")
endif()

# Each row: a name, the settings (NAME=value, comma-separated), the host's
# queries after "*IDN?" (comma-separated), the exit status, a regex for
# standard output and one for standard error (no semicolons in a row).
set(identity "TALVANE,SIMULATED TESTER,0,1\\.0")
set(rows
  "defaults|||0|^${identity}\n$|^$"
  "scenario|TALVANE_SIM_SCENARIO=no-edge|*OPT?|0|^${identity}\nGSM,GPRS\n$|^$"
  "normal options|TALVANE_SIM_SCENARIO=normal,TALVANE_SIM_SEED=7|*OPT?|0|^${identity}\nGSM,GPRS,EDGE\n$|^$"
  "tester elsewhere|TALVANE_SIM_ADDRESS=7||1|^$|no reply to \\*IDN\\?"
  "unknown scenario|TALVANE_SIM_SCENARIO=no-such||2|^$|TALVANE_SIM_SCENARIO=\"no-such\" names no scenario. the scenarios are normal, no-call, .*no-board. every driver call fails with EDVR\n.*cannot open the tester"
  "bad address|TALVANE_SIM_ADDRESS=31||2|^$|TALVANE_SIM_ADDRESS=\"31\" is no GPIB primary address")

set(failures "")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 settings)
  list(GET fields 2 queries)
  list(GET fields 3 expected_exit)
  list(GET fields 4 expected_output)
  list(GET fields 5 expected_errors)
  string(REPLACE "," ";" queries "${queries}")
  string(REPLACE "," ";" settings "${settings}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env
      --unset=TALVANE_SIM_ADDRESS --unset=TALVANE_SIM_SCENARIO --unset=TALVANE_SIM_SEED
      TALVANE_GPIB_LIBRARY=${driver} TALVANE_SIM_TIME=virtual ${settings}
      ${EMULATOR} ${host} ${queries}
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
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the C host against the simulated station:\n  ${text}")
endif()
