// GSMWT4400's reply splitters: thin entries to the library's one tokenizer.

#include <talvane/GSMWT4400.h>

#include <src/parse/StringToken.h>
#include <src/platform/CallerPointers.h>

void GSMWT4400::StringToken(CString source, CString delimiter, CStringArray& pieces, int keepEmpty)
{
    talvane::StringToken(source, delimiter, pieces, keepEmpty);
}

void GSMWT4400::GetVal(const char* text, char (*rows)[20])
{
    if (talvane::Given(text, rows))
        talvane::GetVal(text, rows);
}
