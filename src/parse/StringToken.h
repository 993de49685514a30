#pragma once
// Splitting the tester's comma-separated replies into fields. StringToken is
// the one implementation behind the StringToken members of CTalvaneTool and
// GSMWT4400; GetVal is the fixed-row splitter that GSMWT4400 exports for hosts.

#include <talvane/Strings.h>

namespace talvane {

// Appends the pieces of source between occurrences of the whole delimiter
// text (empty: ",") to pieces. Empty pieces between two delimiters go in only
// when keepEmpty is non-zero; an empty remainder after the last delimiter never
// does. Pieces are not trimmed.
void StringToken(const CString& source, const CString& delimiter, CStringArray& pieces, int keepEmpty);

// A NUL-terminated reply split at commas with empty fields kept, into pieces
// emptied first: what StringToken gives for the reply copied into a CString,
// with "," and keep-empty 1, without the copy.
void SplitReply(const char* reply, CStringArray& pieces);

// Splits text at commas into rows of 20 characters, one field and its NUL per
// row; a field longer than 19 characters is cut to 19. The table must have a
// row for every comma plus one.
void GetVal(const char* text, char (*rows)[20]);

}  // namespace talvane
