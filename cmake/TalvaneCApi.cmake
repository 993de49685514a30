# The names of the C API's member functions, read from the one list of rows
# (include/talvane/talvane_c_members.h) that declares and defines them, so
# that the export map, the Windows .def file and the export check follow the
# list without a copy of it. A row starts its line:
#   TALVANE_C_MEMBER(cls, result, name, ...)      talvane_<cls>_<name>
#   TALVANE_C_MEMBER_OWN(cls, result, name, ...)  talvane_<cls>_<name>
#   TALVANE_C_FIELD / _ARRAY(cls, type, name, ...) talvane_<cls>_get_m_<name>, _set_m_<name>
#   TALVANE_C_FIELD_READ(cls, type, name, ...)     talvane_<cls>_get_m_<name>
#   TALVANE_C_FIELD_TEXT(cls, name, ...)           talvane_<cls>_get_m_<name>

function(talvane_c_api_names list_file var)
  file(STRINGS ${list_file} rows REGEX "^TALVANE_C_[A-Z_]+\\(")
  set(names "")
  foreach(row IN LISTS rows)
    if(row MATCHES "^TALVANE_C_MEMBER(_OWN)?\\(([a-z]+), *[^,]+, *([a-z0-9_]+),")
      list(APPEND names talvane_${CMAKE_MATCH_2}_${CMAKE_MATCH_3})
    elseif(row MATCHES "^TALVANE_C_FIELD(_ARRAY)?\\(([a-z]+), *[^,]+, *([a-z0-9_]+),")
      list(APPEND names talvane_${CMAKE_MATCH_2}_get_m_${CMAKE_MATCH_3} talvane_${CMAKE_MATCH_2}_set_m_${CMAKE_MATCH_3})
    elseif(row MATCHES "^TALVANE_C_FIELD_READ\\(([a-z]+), *[^,]+, *([a-z0-9_]+),")
      list(APPEND names talvane_${CMAKE_MATCH_1}_get_m_${CMAKE_MATCH_2})
    elseif(row MATCHES "^TALVANE_C_FIELD_TEXT\\(([a-z]+), *([a-z0-9_]+),")
      list(APPEND names talvane_${CMAKE_MATCH_1}_get_m_${CMAKE_MATCH_2})
    else()
      message(FATAL_ERROR "${list_file}: a row of no known form: ${row}")
    endif()
  endforeach()
  list(LENGTH names count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no C API rows read from ${list_file}")
  endif()
  set(${var} "${names}" PARENT_SCOPE)
endfunction()
