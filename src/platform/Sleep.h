#pragma once
// The library's two ways of waiting: a plain sleep and an alertable one. Both
// go through the process-wide sleep hook when one is installed.

namespace talvane {

void Sleep(unsigned long milliseconds);
void SleepEx(unsigned long milliseconds, bool alertable);

}  // namespace talvane
