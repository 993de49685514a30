# Tests of the Windows target only: the binding as a Windows station meets it,
# the DLL's version resource, and the import and export tables of the binaries.
talvane_add_test(NAME windows_driver_test STATIC SOURCES windows/WindowsDriverTest.cpp)
talvane_add_test(NAME windows_version_test STATIC SOURCES windows/WindowsVersionTest.cpp LINK version)
add_dependencies(windows_version_test TalvaneDLL)

add_test(NAME windows_binaries_check
  COMMAND ${CMAKE_COMMAND}
    -DOBJDUMP=${CMAKE_OBJDUMP}
    -DBIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    -DTALVANE_DEF=${PROJECT_SOURCE_DIR}/src/frame/TalvaneDLL.def
    -DFLAT_HEADER=${PROJECT_SOURCE_DIR}/include/talvane/Flat.h
    -DSTATION_DLL=$<TARGET_FILE:talvane_simstation>
    -P ${CMAKE_CURRENT_LIST_DIR}/WindowsBinaries.cmake)

# The DLL exports its contract and nothing else.
find_program(TALVANE_CXXFILT NAMES ${TALVANE_MINGW_PREFIX}-c++filt c++filt)
if(NOT TALVANE_CXXFILT)
  message(FATAL_ERROR "c++filt not found: the export check of TalvaneDLL.dll needs it")
endif()
add_test(NAME exported_symbols_check COMMAND ${CMAKE_COMMAND} -DFORMAT=pe -DOBJDUMP=${CMAKE_OBJDUMP}
  -DCXXFILT=${TALVANE_CXXFILT} -DWORK_FILE=${CMAKE_CURRENT_BINARY_DIR}/exported-names.txt
  -DLIBRARY=$<TARGET_FILE:TalvaneDLL> -DINCLUDE_DIR=${PROJECT_SOURCE_DIR}/include/talvane
  -P ${CMAKE_CURRENT_LIST_DIR}/../frame/ExportedSymbols.cmake)

if(TARGET flat_host)
  add_test(NAME windows_station_without_driver
    COMMAND ${CMAKE_COMMAND}
      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
      -DHOST=$<TARGET_FILE:flat_host>
      -DLIBRARY=$<TARGET_FILE:TalvaneDLL>
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/station-without-driver
      -P ${CMAKE_CURRENT_LIST_DIR}/WindowsWithoutDriver.cmake)
  set_tests_properties(windows_station_without_driver PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()

# The LAN face's serial code under wine: COM ports that wine's dosdevices
# folder maps to pseudo-terminals, the port's calls against the script as
# the controller, and the demo's plan through the Windows LAN face to the
# build machine's talvane serve --pty (TALVANE_NATIVE_TALVANE, which
# .ci/windows.sh sets to the plain build's program; without it the test
# fails, it does not skip).
if(TARGET talvane)
  add_executable(serial_probe windows/SerialProbe.cpp)
  target_link_libraries(serial_probe PRIVATE talvane_serial talvane_common talvane_warnings)
  add_dependencies(serial_probe talvane_lan)
  set(TALVANE_NATIVE_TALVANE "none" CACHE FILEPATH
    "the build machine's talvane program, whose serve --pty stands behind a COM port under wine")
  add_test(NAME windows_serial_under_wine COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/serve/serial_under_wine.py
    $<TARGET_FILE:serial_probe> $<TARGET_FILE:talvane> ${TALVANE_NATIVE_TALVANE} ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(windows_serial_under_wine PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT}
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
endif()
