// The status words every driver face exports, under the NI names; the
// linux-gpib flavour of the simulated bus (TALVANE_FACE_PLAIN_STATUS_NAMES)
// exports them under the plain names instead. In an object of their own, so
// that only a face pulls them from the archive, never the library.

#include "CallingConvention.h"
#include "FaceCall.h"

#if defined(TALVANE_FACE_PLAIN_STATUS_NAMES)
#define TALVANE_FACE_STATUS(name) name
#else
#define TALVANE_FACE_STATUS(name) user_##name
#endif

extern "C" {
TALVANE_DRIVER_EXPORT volatile int TALVANE_FACE_STATUS(ibsta) = 0;
TALVANE_DRIVER_EXPORT volatile int TALVANE_FACE_STATUS(iberr) = 0;
TALVANE_DRIVER_EXPORT volatile long TALVANE_FACE_STATUS(ibcntl) = 0;
}

namespace talvane_common {

const StatusWords& FaceStatusWords()
{
    static const StatusWords words = {&TALVANE_FACE_STATUS(ibsta), &TALVANE_FACE_STATUS(iberr),
                                      &TALVANE_FACE_STATUS(ibcntl)};
    return words;
}

}  // namespace talvane_common
