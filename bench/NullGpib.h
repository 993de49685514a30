#pragma once
// The benchmarks' NI-488.2 driver: the six calls and the three status words of
// a driver whose calls do nothing but report success. Every read hands over
// the one reply that the benchmark set, cut to the read count, as a complete
// message. The library binds it through TALVANE_GPIB_LIBRARY like a station's
// driver; the floor of each benchmark calls it directly. While recording, each
// call also appends a line to a log, so that a benchmark can show that the
// library and its floor made the same calls with the same bytes.

#if defined(__cplusplus)
extern "C" {
#endif

typedef void (*NullGpibSetReply)(const char* bytes, long count);
typedef void (*NullGpibRecord)(int on);
// Copies the log (up to size - 1 bytes and a NUL) and empties it.
typedef void (*NullGpibTakeLog)(char* text, long size);

#define NULLGPIB_SET_REPLY "nullgpib_set_reply"
#define NULLGPIB_RECORD "nullgpib_record"
#define NULLGPIB_TAKE_LOG "nullgpib_take_log"

#if defined(__cplusplus)
}
#endif
