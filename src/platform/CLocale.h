#pragma once
// Numbers as the tester reads and writes them: printf-style formatting and the
// lenient atof/atoi conversions, always with the C locale's decimal point,
// whatever locale the host process has selected with setlocale.

#include <talvane/Export.h>

#include <cstdarg>
#include <cstddef>
#include <string>

namespace talvane {

// printf-style formatting in the C locale, into a buffer of size bytes: the
// length that the full text needs, or a negative value on an encoding error.
// The text and its NUL are written only when they fit; otherwise the buffer is
// left as it was (with size 0 the buffer may be null: it only measures). NaN
// and infinities are printed as printf prints them.
int VFormatC(char* buffer, std::size_t size, const char* format, va_list args);

// Composes a command line into buffer (size bytes), by the same formatter:
// true when the whole line with its NUL fits and carries no number that is
// not finite (the tester cannot read one) and no control character (a line
// feed ends a message at the tester); otherwise false, buffer unchanged.
// Every fixed command buffer of the library is filled through this.
bool VFormatLine(char* buffer, std::size_t size, const char* format, va_list args);
bool FormatLine(char* buffer, std::size_t size, const char* format, ...) TALVANE_PRINTF_FORMAT(3, 4);

// Appends a piece of a command line of any length to line, as FormatLine
// formats it; false, line unchanged, where FormatLine refuses.
bool AppendLine(std::string& line, const char* format, ...) TALVANE_PRINTF_FORMAT(2, 3);

// Leading blanks skipped, conversion stops at the first character that cannot
// continue the number, 0 when there is none.
double AtofC(const char* text);
int AtoiC(const char* text);

}  // namespace talvane
