// The NI-488.2 rule for ibdev's arguments.

#include "Descriptors.h"

#include "Ni488Codes.h"
#include "TimeoutCodes.h"

namespace talvane_common {
namespace {

constexpr int kMostPrimaryAddress = 30;
constexpr int kNoSecondaryAddress = 0;
constexpr int kLeastSecondaryAddress = 96;  // 0x60: secondary address 0
constexpr int kMostSecondaryAddress = 126;  // 0x7e: secondary address 30

}  // namespace

int IbdevArgumentError(int board, int pad, int sad, int tmo)
{
    if (board != kBoardDescriptor)
        return ENEB;
    const bool secondaryFits =
        sad == kNoSecondaryAddress || (sad >= kLeastSecondaryAddress && sad <= kMostSecondaryAddress);
    if (pad < 0 || pad > kMostPrimaryAddress || !secondaryFits || !IsTimeoutCode(tmo))
        return EARG;
    return -1;
}

}  // namespace talvane_common
