# Holds net/ to its one platform shim: only SocketSystem.cpp may ask which
# system it is built for (_WIN32, WIN32, __linux__, __APPLE__) or include a
# system's socket header; every other file of net/ is written on the shim and
# builds the same on POSIX and on Winsock. A file that asks fails the check,
# with its name and line.
#   cmake -DNET_DIR=<net> -P NetPlatformShim.cmake

cmake_minimum_required(VERSION 3.16)

set(shim SocketSystem.cpp)
set(asks "(_WIN32|WIN32|__linux__|__APPLE__|<winsock2\\.h>|<ws2tcpip\\.h>|<windows\\.h>|<sys/socket\\.h>|<netdb\\.h>|<poll\\.h>|<arpa/inet\\.h>|<netinet/)")
file(GLOB files RELATIVE ${NET_DIR} ${NET_DIR}/*.cpp ${NET_DIR}/*.h)
set(found "")
foreach(file IN LISTS files)
  if(file STREQUAL shim)
    continue()
  endif()
  file(STRINGS ${NET_DIR}/${file} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#" AND line MATCHES "${asks}")
      string(APPEND found "  net/${file}:${number}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(NOT found STREQUAL "")
  message(FATAL_ERROR "net/ asks for the platform outside ${shim}:\n${found}")
endif()
list(LENGTH files count)
math(EXPR count "${count} - 1")
message(STATUS "net/: ${count} files besides ${shim} written on the shim alone")
