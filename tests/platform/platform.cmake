# The library's platform layer (src/platform): CString and CStringArray, and
# the numbers of command lines and replies the same bytes under any locale,
# as on a Windows station.
talvane_add_test(NAME strings_test STATIC SOURCES platform/StringsTest.cpp)
talvane_add_test(NAME windows_numbers_test STATIC SOURCES platform/WindowsNumbersTest.cpp)
