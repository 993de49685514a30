// The members whose C form differs from their C++ one: the reply splitters,
// whose CStringArray becomes a callback per piece; the cell system, an enum
// taken as an int; and GetVal, whose table of rows comes with its count.

#include "Boundary.h"

#include <cstring>

using talvane::capi::Guarded;

namespace {

// Splits with the object's StringToken and hands each piece to the callback.
template <class Driver>
void SplitToCallback(Driver& object, const char* source, const char* delimiter, talvane_piece_callback piece,
                     void* context, int keepEmpty)
{
    CStringArray pieces;
    object.StringToken(source, delimiter, pieces, keepEmpty);
    if (!piece)
        return;
    for (int i = 0; i < pieces.GetSize(); ++i)
        piece(pieces[i].GetString(), context);
}

}  // namespace

extern "C" {

void talvane_tool_string_token(talvane_tool* tool, const char* source, const char* delimiter,
                               talvane_piece_callback piece, void* context, int keepEmpty)
{
    Guarded<void>(tool, [&](CTalvaneTool& object) {
        SplitToCallback(object, source, delimiter, piece, context, keepEmpty);
    });
}

void talvane_gsm_string_token(talvane_gsm* gsm, const char* source, const char* delimiter,
                              talvane_piece_callback piece, void* context, int keepEmpty)
{
    Guarded<void>(gsm, [&](GSMWT4400& object) { SplitToCallback(object, source, delimiter, piece, context, keepEmpty); });
}

int talvane_gsm_set_instrument_sys(talvane_gsm* gsm, int type, int channel, float level)
{
    return Guarded<int>(gsm, [&](GSMWT4400& object) {
        return object.Func_Set_Instrument_Sys(static_cast<instr_SystType_Id>(type), channel, level);
    });
}

int talvane_gsm_get_val(talvane_gsm* gsm, const char* text, char (*rows)[TALVANE_GSM_VAL_ROW], int rowCount)
{
    return Guarded<int>(gsm, [&](GSMWT4400& object) {
        if (!text || !rows || rowCount <= 0)
            return 0;
        // GetVal writes a row for every comma and one more: refuse a table
        // that would not hold them all.
        long needed = 1;
        for (const char* comma = std::strchr(text, ','); comma; comma = std::strchr(comma + 1, ','))
            if (++needed > rowCount)
                return 0;
        object.GetVal(text, rows);
        return static_cast<int>(needed);
    });
}

}  // extern "C"
