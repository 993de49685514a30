// Reply fields over the reply splitter and the C-locale atof.

#include "ReplyFields.h"

#include <src/parse/StringToken.h>
#include <src/platform/CLocale.h>

namespace talvane {
namespace exchange {

void ReplyFields::Split(const char* reply)
{
    // As StringToken splits the reply's copy in a CString, without the copy.
    SplitReply(reply, m_fields);
}

bool ReplyFields::Number(long long index, double& value) const
{
    if (index < 0 || index >= Count())
        return false;
    value = AtofC(m_fields[static_cast<int>(index)]);
    return true;
}

bool ReplyFields::Number(long long index, float& value) const
{
    double number = 0.0;
    if (!Number(index, number))
        return false;
    value = static_cast<float>(number);
    return true;
}

}  // namespace exchange
}  // namespace talvane
