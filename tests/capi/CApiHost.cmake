# A station's host program over the C API against the simulated station
# driver: installs the build into a fresh prefix, compiles capi_host.c with
# nothing but the installed talvane_c.h and library, strict C99, and runs it
# with TALVANE_GPIB_LIBRARY naming the installed driver, in virtual time, once
# for each row of the table below. On Windows a second host is linked against
# an import library made from the installed TalvaneDLL.def alone, as a Visual
# C++ host's would be (plain cdecl names, nothing of MinGW's), and runs the GSM
# call.
#
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<dir> -DSOURCE=<capi_host.c> -DC_COMPILER=<cc>
#         [-DWINDOWS=ON -DEMULATOR=<wine> -DDLLTOOL=<dlltool>]
#         [-DC_FLAGS=<flags;...>] -P CApiHost.cmake

cmake_minimum_required(VERSION 3.16)

include(${CMAKE_CURRENT_LIST_DIR}/../host/HostBuild.cmake)
install_for_host()
if(WINDOWS)
  set(host ${WORK_DIR}/capi_host.exe)
  build_host(${SOURCE} ${host})
  set(def_host ${WORK_DIR}/capi_host_def.exe)
  run(${DLLTOOL} --input-def ${prefix}/lib/TalvaneDLL.def --dllname TalvaneDLL.dll --output-lib ${WORK_DIR}/TalvaneDLL-def.lib)
  build_host(${SOURCE} ${def_host} ${WORK_DIR}/TalvaneDLL-def.lib)
else()
  set(host ${WORK_DIR}/capi_host)
  build_host(${SOURCE} ${host})
endif()

# What the normal scenario gives, line by line. The measured values are the
# simulated handset's and change with its history: any number but 0 stands
# (no "|" in a row: it parts the fields).
set(value "-?[0-9.]*[1-9][0-9.]*")
set(calibration
  "tool generator: 1\ntool test mode: 3\ntool power: 1 3[0-9]\\.[0-9][0-9] dBm\ntool measured burst: 3\n"
  "tool fail code: 0 WILLTEK4400_Operation_Pass\ntool driver retries: 5\n"
  "tool split: piece \"-1\\.25\", piece \"33\\.10\", piece \"\", piece \"OK\" \\(4\\)\n")
string(CONCAT calibration ${calibration})
set(call
  "gsm cell: 1\ngsm system: 1\ngsm power level: 1\ngsm call connected: 1\n"
  "gsm phase error: 1 rms ${value} peak ${value} deg, frequency error ${value} Hz\n"
  "gsm last line: :MEAS:ARR:RFTX:ALL\\? 10\ngsm measured slot: 2\ngsm switching flags: 1 0\n")
string(CONCAT call ${call})
set(library "library 1\\.0\\.0\\.1\n")

# Each row: a name, the host (host or def_host), the settings (NAME=value,
# comma-separated), the argument, the exit status, a regex for standard
# output and one for standard error (no semicolons in a row).
set(rows
  "calibration and call|host|||0|^${library}${calibration}${call}$|^$"
  "call only|host||call|0|^${library}${call}$|^$"
  "no call|host|TALVANE_SIM_SCENARIO=no-call|call|1|gsm call connected: 0\ngsm phase error: 0 |^$"
  "no board|host|TALVANE_SIM_SCENARIO=no-board||2|^${library}$|the tool cannot open the tester")
if(WINDOWS)
  list(APPEND rows "call through the .def import library|def_host||call|0|^${library}${call}$|^$")
endif()

set(failures "")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 program)
  list(GET fields 2 settings)
  list(GET fields 3 argument)
  list(GET fields 4 expected_exit)
  list(GET fields 5 expected_output)
  list(GET fields 6 expected_errors)
  string(REPLACE "," ";" settings "${settings}")
  run_host("${name}" ${${program}} "${settings}" "${argument}" "${expected_exit}" "${expected_output}" "${expected_errors}")
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the C API host against the simulated station:\n  ${text}")
endif()
