// The error-queue drain over a surface's link.

#include "ErrorQueue.h"

#include <src/platform/Sleep.h>

#include <cstring>

namespace talvane {
namespace exchange {
namespace {

// Repeats the error query and searches the replies for the caller's marks, stopping at a match or
// at one of these two bounds, then sends the policy's closing line whichever way the loop ended.
constexpr int kMaxErrorQueries = 32;
constexpr int kMaxFailedInARow = 3;

int FindMark(const char* reply, std::initializer_list<const char*> marks)
{
    int index = 0;
    for (const char* mark : marks) {
        // The order of marks decides, not their position in the reply.
        if (std::strstr(reply, mark))
            return index;
        ++index;
    }
    return -1;
}

}  // namespace

int DrainErrorQueue(const Link& link, const DrainPolicy& policy, char* buffer,
                    std::initializer_list<const char*> marks)
{
    if (policy.readCount < 0)
        return -1;
    int found = -1;
    int failedInARow = 0;
    for (int query = 0; query < kMaxErrorQueries && found < 0 && failedInARow < kMaxFailedInARow; ++query) {
        const bool answered = link.Query(":SYST:ERR?", buffer, policy.readCount);
        failedInARow = answered ? 0 : failedInARow + 1;
        if (answered || policy.searchesAfterFailure)
            found = FindMark(buffer, marks);
        Sleep(policy.pause);
    }
    if (policy.afterwards)
        link.Write(policy.afterwards);
    return found;
}

}  // namespace exchange
}  // namespace talvane
