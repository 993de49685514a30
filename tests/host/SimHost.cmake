# A station's host program against the simulated station driver, as a station
# would run it: installs the build into a fresh prefix, compiles the C host
# (sim_host.c) with nothing but the installed headers and library, strict
# C99, and runs it with TALVANE_GPIB_LIBRARY naming the installed driver, in
# virtual time, once for each row of the table below.
#
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<dir> -DSOURCE=<sim_host.c> -DC_COMPILER=<cc>
#         [-DWINDOWS=ON -DEMULATOR=<wine>] [-DC_FLAGS=<flags;...>] -P SimHost.cmake

cmake_minimum_required(VERSION 3.16)

include(${CMAKE_CURRENT_LIST_DIR}/HostBuild.cmake)
install_for_host()
if(WINDOWS)
  set(host ${WORK_DIR}/sim_host.exe)
else()
  set(host ${WORK_DIR}/sim_host)
endif()
build_host(${SOURCE} ${host})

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
  run_host("${name}" ${host} "${settings}" "${queries}" "${expected_exit}" "${expected_output}" "${expected_errors}")
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the C host against the simulated station:\n  ${text}")
endif()
