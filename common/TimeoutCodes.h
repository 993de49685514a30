#pragma once
// The NI-488.2 time-out codes that ibdev's tmo argument and ibtmo take: 0
// none, 1 T10us, 2 T30us, ... 11 T1s, 12 T3s (what the library sets), ... 17
// T1000s. Each face decides what "none" means for it.

namespace talvane_common {

constexpr int kMostTimeoutCode = 17;
// T3s: the time-out the library gives the tester at each open, and what a
// descriptor has until ibtmo changes it.
constexpr int kLibraryTimeoutCode = 12;

// True for a code of the table, 0 to kMostTimeoutCode.
constexpr bool IsTimeoutCode(int code) { return code >= 0 && code <= kMostTimeoutCode; }

// The wait of a code in whole milliseconds, rounded up (T10us to T1ms are
// 1 ms); 0 for code 0 (none) and for a code outside the table.
unsigned long TimeoutCodeMs(int code);

}  // namespace talvane_common
