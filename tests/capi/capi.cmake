# The C API (src/capi): its own behaviour through the shared library, the
# generated files and the coverage of the two classes checked, and a
# station's host program over it.
talvane_add_test(NAME c_api_test SOURCES capi/CApiTest.cpp)
# The files written from the C API's rows and the export table are those the
# generator writes now; a row changed without running it fails here.
add_test(NAME c_api_generated_check COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/src/capi/generate.py --check)
# The C API: every public member of the two classes has its C function with
# the member's parameter names, read from the headers with clang (which
# .ci/run installs) and compared with the rows and talvane_c.h.
find_program(TALVANE_CLANGXX NAMES clang++)
add_test(NAME c_api_coverage_check COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/CApiCoverage.py
  --clang ${TALVANE_CLANGXX} --include ${PROJECT_SOURCE_DIR}/include --rows ${PROJECT_SOURCE_DIR}/src/capi)
# Both checks catch a planted change: a row edited without the generator, and
# two parameters of one type swapped in a row.
add_test(NAME c_api_planted_row_change COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/PlantedRowChange.py
  --clang ${TALVANE_CLANGXX} --source ${PROJECT_SOURCE_DIR} --work ${CMAKE_CURRENT_BINARY_DIR}/capi-planted)

# A station's host program over the C API, built against the installed tree
# like any host and run against the installed simulated station driver; on
# Windows also linked through an import library made from the installed
# TalvaneDLL.def.
# Its source is compiled here as well, as strict C99 against talvane_c.h.
talvane_c_host(capi_host capi/capi_host.c)
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
  set(capi_host_windows "")
  if(WIN32)
    find_program(TALVANE_DLLTOOL NAMES ${TALVANE_MINGW_PREFIX}-dlltool dlltool)
    if(NOT TALVANE_DLLTOOL)
      message(FATAL_ERROR "dlltool not found: the C API host test makes an import library with it")
    endif()
    set(capi_host_windows -DDLLTOOL=${TALVANE_DLLTOOL})
  endif()
  add_test(NAME c_api_station_host COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/capi-host -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/capi_host.c
    -DC_COMPILER=${CMAKE_C_COMPILER} -DWINDOWS=${WIN32} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    "-DC_FLAGS=${talvane_host_flags}" ${capi_host_windows} -P ${CMAKE_CURRENT_LIST_DIR}/CApiHost.cmake)
  set_tests_properties(c_api_station_host PROPERTIES TIMEOUT ${TALVANE_TEST_TIMEOUT})
endif()
