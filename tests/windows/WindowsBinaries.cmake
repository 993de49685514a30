# Checks the import and export tables of the Windows binaries with objdump:
# - no binary depends on a MinGW runtime DLL (hosts get one self-contained DLL);
# - TalvaneDLL.dll does not import the GPIB driver (it binds it on first use);
# - TalvaneDLL.dll exports every name of its .def file and every flat function
#   of Flat.h, under its plain name only (no _name, no name@bytes);
# - GPIB-32.dll exports the six NI-488.2 functions and the three status words
#   under their undecorated names, as the station's driver does; so does the
#   simulated station driver, another GPIB-32.dll in a folder of its own, which
#   imports only system DLLs (not TalvaneDLL.dll: a driver stands alone).
# Run with -DOBJDUMP=... -DBIN_DIR=... -DTALVANE_DEF=... -DFLAT_HEADER=...
#          -DSTATION_DLL=...

cmake_minimum_required(VERSION 3.16)

set(failures "")

include(${CMAKE_CURRENT_LIST_DIR}/../frame/PeTables.cmake)

macro(fail text)
  list(APPEND failures "${text}")
endmacro()

# --- imports of every binary ---------------------------------------------------
file(GLOB binaries ${BIN_DIR}/*.dll ${BIN_DIR}/*.exe)
list(LENGTH binaries count)
if(count EQUAL 0)
  fail("no binaries in ${BIN_DIR}")
endif()
foreach(binary IN LISTS binaries)
  read_pe_tables(${binary} imports exports)
  foreach(dll IN LISTS imports)
    if(dll MATCHES "^(libstdc\\+\\+|libgcc|libwinpthread|libgomp|libssp|libatomic)")
      get_filename_component(name ${binary} NAME)
      fail("${name} imports the MinGW runtime DLL ${dll}")
    endif()
  endforeach()
endforeach()

# --- TalvaneDLL.dll ------------------------------------------------------------
read_pe_tables(${BIN_DIR}/TalvaneDLL.dll talvane_imports talvane_exports)
foreach(dll IN LISTS talvane_imports)
  if(dll MATCHES "^[Gg][Pp][Ii][Bb]")
    fail("TalvaneDLL.dll imports ${dll} at load time; the driver is bound on first use")
  endif()
endforeach()
file(STRINGS ${TALVANE_DEF} def_lines)
set(in_exports FALSE)
foreach(line IN LISTS def_lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^EXPORTS")
    set(in_exports TRUE)
  elseif(in_exports AND line MATCHES "^[A-Za-z_]")
    string(REGEX REPLACE "[ =].*" "" name "${line}")
    if(NOT name IN_LIST talvane_exports)
      fail("TalvaneDLL.dll does not export ${name}")
    endif()
  endif()
endforeach()
file(STRINGS ${FLAT_HEADER} flat_lines REGEX "^TALVANE_API .*\\(")
set(flat_names "")
foreach(line IN LISTS flat_lines)
  string(REGEX REPLACE "^TALVANE_API [^(]* \\**([A-Za-z0-9_]+)\\(.*" "\\1" name "${line}")
  list(APPEND flat_names ${name})
  if(NOT name IN_LIST talvane_exports)
    fail("TalvaneDLL.dll does not export the flat function ${name}")
  endif()
  foreach(decorated "_${name}" "${name}@")
    foreach(export IN LISTS talvane_exports)
      string(FIND "${export}" "${decorated}" at)
      if(at EQUAL 0)
        fail("TalvaneDLL.dll exports the decorated name ${export}")
      endif()
    endforeach()
  endforeach()
endforeach()
list(LENGTH flat_names flat_count)
if(flat_count EQUAL 0)
  fail("no flat functions read from ${FLAT_HEADER}")
endif()

# --- the GPIB-32.dll drivers: the simulated bus and the simulated station ---------
function(check_driver file label)
  read_pe_tables(${file} imports driver_exports)
  foreach(name ibdev ibonl ibwrt ibrd ibtmo ibwait user_ibsta user_iberr user_ibcntl)
    if(NOT name IN_LIST driver_exports)
      list(APPEND failures "${label} does not export ${name}")
    endif()
  endforeach()
  foreach(export IN LISTS driver_exports)
    if(export MATCHES "^_?ib[a-z]+@[0-9]+$")
      list(APPEND failures "${label} exports the decorated name ${export}")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
  set(driver_imports "${imports}" PARENT_SCOPE)
endfunction()
check_driver(${BIN_DIR}/GPIB-32.dll "GPIB-32.dll")
if(NOT EXISTS "${STATION_DLL}")
  fail("no simulated station driver at ${STATION_DLL}")
else()
  check_driver(${STATION_DLL} "the simulated station's GPIB-32.dll")
  foreach(dll IN LISTS driver_imports)
    if(NOT dll MATCHES "^(KERNEL32|msvcrt|USER32|ADVAPI32)\\.dll$")
      fail("the simulated station's GPIB-32.dll imports ${dll}")
    endif()
  endforeach()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Windows binaries:\n  ${text}")
endif()
list(LENGTH talvane_exports talvane_count)
message(STATUS "Windows binaries: ${count} checked, TalvaneDLL.dll exports ${talvane_count} names, "
  "${flat_count} flat functions declared")
