// The record check of the results store on arbitrary bytes, as `talvane
// results add` meets a host program's file: every input is taken or refused
// with one short line of printable text that names a key, never anything
// else; what is taken holds to the layout (its text whole, an id of its
// schema's form, each entry's name once, every number finite). The ISO 8601
// reader on the same bytes.

#include <results/Record.h>
#include <results/Store.h>
#include <results/Time.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

bool Finite(const std::optional<double>& value)
{
    return !value || std::isfinite(*value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)talvane_results::ParseIsoTimeUs(text.substr(0, 64));
    try {
        const talvane_results::CheckedRecord record = talvane_results::CheckRecord(text, "bench-1");
        if (record.json != text || (record.schema == 1 ? record.id.size() != 64 : record.id.size() != 36))
            std::abort();
        if (record.stationName.empty() || !std::isfinite(record.wallS) || !Finite(record.testerS))
            std::abort();
        std::set<std::string> names;
        for (const talvane_results::CheckedEntry& entry : record.entries) {
            if (!names.insert(entry.name).second || !Finite(entry.value) || !Finite(entry.low) ||
                !Finite(entry.high) || !Finite(entry.timeS))
                std::abort();
        }
    } catch (const talvane_results::StoreError& error) {
        const std::string line = error.what();
        if (error.kind() != talvane_results::StoreError::Kind::Refused || line.find(": ") == std::string::npos ||
            line.size() > 400)
            std::abort();
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                std::abort();  // one line, nothing that moves a terminal
    }
    return 0;
}
