// The trace line reader behind `talvane trace show`, `talvane replay` and the
// replay driver, on arbitrary bytes: every line it accepts is written back by
// Format to the same text it read (it reads exactly the writer's grammar),
// and the recording replays to itself through the replayer.

#include <common/Replayer.h>
#include <common/TraceFile.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    talvane_common::TraceReader reader;
    reader.Take(text);
    talvane_common::TraceLine line;
    std::string why;
    while (reader.Next(line, why)) {
        talvane_common::TraceLine again;
        std::string reason;
        if (!talvane_common::Parse(talvane_common::Format(line), again, reason) ||
            talvane_common::Format(again) != talvane_common::Format(line))
            std::abort();
    }

    talvane_common::Recording recording;
    if (!talvane_common::ParseRecording(text, recording, why))
        return 0;
    talvane_common::TraceReader calls;
    calls.Take(text);
    talvane_common::Replayer replayer(std::move(recording));
    while (calls.Next(line, why)) {
        talvane_common::DriverCall call(line.call);
        std::string received;
        long descriptor = -1;
        if (!replayer.Play(call, received, descriptor) || call.Status() != line.ibsta || call.Count() != line.ibcntl)
            std::abort();
    }
    return 0;
}
