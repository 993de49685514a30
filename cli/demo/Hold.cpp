// The plan's hold of the call, giving way to a stop.

#include "DemoPlan.h"

#include <algorithm>

namespace talvane_cli {

std::function<void(unsigned long)> GivingWayToStop(std::function<void(unsigned long)> pass,
                                                   std::function<bool()> stopAsked, unsigned long sliceMs)
{
    return [pass = std::move(pass), stopAsked = std::move(stopAsked), sliceMs](unsigned long milliseconds) {
        for (unsigned long left = milliseconds; left > 0 && !stopAsked();) {
            const unsigned long slice = sliceMs == 0 ? left : std::min(left, sliceMs);
            pass(slice);
            left -= slice;
        }
    };
}

}  // namespace talvane_cli
