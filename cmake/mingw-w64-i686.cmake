# Cross build for 32-bit Windows with MinGW-w64: TalvaneDLL.dll, the simulated
# GPIB-32.dll and the test programs, which run under wine on a Linux machine.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# The -posix compilers carry std::thread and std::mutex, which GoogleTest needs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TALVANE_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVANE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVANE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVANE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine when CTest starts them.
find_program(TALVANE_WINE wine)
if(TALVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVANE_WINE})
endif()
