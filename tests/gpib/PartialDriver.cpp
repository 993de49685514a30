// A driver library that lacks parts of the NI-488.2 interface: it has ibdev
// and, unless built without them, the status words; nothing else. It lets the
// binding tests meet a driver whose symbols are missing.

#if defined(_WIN32)
#define PARTIAL_EXPORT __declspec(dllexport)
#define PARTIAL_CALL __stdcall
#else
#define PARTIAL_EXPORT __attribute__((visibility("default")))
#define PARTIAL_CALL
#endif

extern "C" {

#if !defined(PARTIAL_DRIVER_NO_STATUS)
PARTIAL_EXPORT volatile int user_ibsta = 0;
PARTIAL_EXPORT volatile int user_iberr = 0;
PARTIAL_EXPORT volatile long user_ibcntl = 0;
#endif

PARTIAL_EXPORT int PARTIAL_CALL ibdev(int, int, int, int, int, int)
{
#if !defined(PARTIAL_DRIVER_NO_STATUS)
    user_ibsta = 0x0100;  // CMPL
    user_iberr = 0;
    user_ibcntl = 0;
#endif
    return 7;
}

}  // extern "C"
