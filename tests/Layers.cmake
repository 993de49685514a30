# Checks that the library's folders include one another downward only:
# platform at the bottom, the reply parser over it, the exchanges with the
# tester over those, the bus layer over them, the tool and the signalling
# driver over the bus layer, the module frame and the C API over both on top. A header that
# a lower folder needs of a higher one's state belongs in the lower folder.
#   cmake -DSOURCE_DIR=<src> -P Layers.cmake

cmake_minimum_required(VERSION 3.16)

set(below_platform "")
set(below_parse platform)
set(below_exchange platform parse)
set(below_gpib platform parse exchange)
set(below_tool platform parse exchange gpib)
set(below_gsm platform parse exchange gpib)
set(below_frame platform parse exchange gpib tool gsm)
set(below_capi platform parse exchange gpib tool gsm)

set(failures "")
foreach(layer platform parse exchange gpib tool gsm frame capi)
  file(GLOB files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  list(LENGTH files count)
  if(count EQUAL 0)
    list(APPEND failures "no sources in ${SOURCE_DIR}/${layer}")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include \"\\.\\./[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"\\.\\./([a-z]+)/.*" "\\1" target "${line}")
      if(NOT target IN_LIST below_${layer})
        get_filename_component(name ${file} NAME)
        list(APPEND failures "${layer}/${name} includes ${target}/: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
