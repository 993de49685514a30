# Checks that TalvaneDLL exports exactly its contract. The contract is read
# from the public headers: every C function declared TALVANE_API or
# TALVANE_C_API (the flat functions, the hooks, the manager factory, the
# whole C API of talvane_c.h) must be exported; besides those,
# only the members of the classes declared TALVANE_API, their virtual tables
# and type information, and the TALVANE_API operators over CString may be.
# Anything else in the dynamic symbol table (or the DLL's export table) fails.
#   cmake -DLIBRARY=<file> -DINCLUDE_DIR=<include/talvane> -DFORMAT=elf|pe
#         -DNM=<nm> (elf) | -DOBJDUMP=<objdump> -DCXXFILT=<c++filt> -DWORK_FILE=<file> (pe)
#         -P ExportedSymbols.cmake

cmake_minimum_required(VERSION 3.16)

include(${CMAKE_CURRENT_LIST_DIR}/PeTables.cmake)

# The lines of text as a list (a ";" in a line kept).
function(split_lines text var)
  string(REPLACE ";" "\\;" lines "${text}")
  string(REPLACE "\n" ";" lines "${lines}")
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# --- the contract, from the headers --------------------------------------------
file(GLOB headers ${INCLUDE_DIR}/*.h)
set(classes "")
set(functions "")
set(operators "")
foreach(header IN LISTS headers)
  file(STRINGS ${header} lines REGEX "TALVANE_(C_)?API")
  foreach(line IN LISTS lines)
    if(line MATCHES "^class TALVANE_API ([A-Za-z0-9_]+)")
      list(APPEND classes ${CMAKE_MATCH_1})
    elseif(line MATCHES "^TALVANE_API .*[ *]operator([^ (]+)\\(")
      list(APPEND operators "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^TALVANE_(C_)?API [^(]*[ *]([A-Za-z0-9_]+)\\(")
      list(APPEND functions ${CMAKE_MATCH_2})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES operators)
foreach(kind classes functions operators)
  list(LENGTH ${kind} count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no exported ${kind} read from ${INCLUDE_DIR}")
  endif()
endforeach()

# --- the names the library exports, demangled ----------------------------------
set(exports "")
if(FORMAT STREQUAL "elf")
  execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  split_lines("${dump}" lines)
  foreach(line IN LISTS lines)
    # "<address> <type> <name>"; the name may hold blanks.
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    endif()
  endforeach()
elseif(FORMAT STREQUAL "pe")
  read_pe_tables(${LIBRARY} imports names)
  set(raw "")
  foreach(name IN LISTS names)
    string(APPEND raw "${name}\n")
  endforeach()
  # c++filt reads the names one a line and passes a C name through as it is;
  # the names of the export table carry no leading underscore to strip.
  file(WRITE ${WORK_FILE} "${raw}")
  execute_process(COMMAND ${CXXFILT} --no-strip-underscore INPUT_FILE ${WORK_FILE}
    OUTPUT_VARIABLE demangled RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "c++filt failed")
  endif()
  split_lines("${demangled}" lines)
  foreach(name IN LISTS lines)
    if(NOT name STREQUAL "")
      list(APPEND exports "${name}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "FORMAT must be elf or pe")
endif()

# --- every export is in the contract, every C function is exported -------------
string(REPLACE ";" "|" class_alternatives "${classes}")
set(failures "")
set(seen "")
foreach(name IN LISTS exports)
  if(name IN_LIST functions)
    list(APPEND seen "${name}")
  elseif(name MATCHES "^(${class_alternatives})::")
  elseif(name MATCHES "^(vtable|typeinfo|typeinfo name) for (${class_alternatives})$")
  elseif(name MATCHES "^operator([^ (]+)\\(.*CString.*\\)$" AND CMAKE_MATCH_1 IN_LIST operators)
  else()
    list(APPEND failures "exported but not in the contract: ${name}")
  endif()
endforeach()
foreach(name IN LISTS functions)
  if(NOT name IN_LIST seen)
    list(APPEND failures "declared TALVANE_API but not exported: ${name}")
  endif()
endforeach()

list(LENGTH exports export_count)
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${LIBRARY} (${export_count} names):\n  ${text}")
endif()
list(LENGTH functions function_count)
message(STATUS "${export_count} exported names, all in the contract; ${function_count} C functions")
