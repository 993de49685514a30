// The reply splitters against the one-pass floor, on averaged arrays of 19
// fields (a GSM transmitter array), 136 and 300 fields: StringToken against
// a pass into a vector of strings, GetVal against a pass into its own rows.

#include "Harness.h"

#include <talvane/GSMWT4400.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace bench {
namespace {

// One pass: memchr for each comma, each field emplaced into the vector.
void OnePass(const std::string& reply)
{
    std::vector<std::string> fields;
    const char* start = reply.data();
    const char* end = start + reply.size();
    for (;;) {
        const char* comma = static_cast<const char*>(std::memchr(start, ',', static_cast<size_t>(end - start)));
        fields.emplace_back(start, comma ? comma : end);
        if (!comma)
            break;
        start = comma + 1;
    }
    benchmark::DoNotOptimize(fields.data());
}

// One pass into fixed rows of 20 characters, as GetVal fills them: memchr for
// each comma, each field copied (19 characters at most) and ended. The floor
// of GetVal writes where GetVal writes, so the two compare like for like.
void OnePassIntoRows(const std::string& reply, char (*rows)[20])
{
    constexpr std::size_t kRowCharacters = 19;
    const char* start = reply.data();
    const char* end = start + reply.size();
    for (;; ++rows) {
        const char* comma = static_cast<const char*>(std::memchr(start, ',', static_cast<size_t>(end - start)));
        const std::size_t length = std::min(static_cast<std::size_t>((comma ? comma : end) - start), kRowCharacters);
        std::memcpy(*rows, start, length);
        (*rows)[length] = '\0';
        if (!comma)
            break;
        start = comma + 1;
    }
}

// What a host holds: the reply in a CString, a driver object for the members.
struct Shape {
    std::string text;
    CString reply;
    CString comma{","};
    std::unique_ptr<char[][20]> rows;
};

template <int kFields>
Shape& TheShape()
{
    static Shape shape = [] {
        Shape s;
        s.text = Fields(kFields);
        s.reply = s.text.c_str();
        s.rows.reset(new char[kFields][20]);
        return s;
    }();
    return shape;
}

GSMWT4400& Splitter()
{
    static GSMWT4400 driver(nullptr);  // the splitters need no tester
    return driver;
}

template <int kFields>
void Prepare()
{
    TheShape<kFields>();
}

template <int kFields>
void StringTokenCall()
{
    Shape& shape = TheShape<kFields>();
    CStringArray fields;
    Splitter().StringToken(shape.reply, shape.comma, fields, 1);
    benchmark::DoNotOptimize(fields.GetSize());
}

template <int kFields>
void GetValCall()
{
    Shape& shape = TheShape<kFields>();
    Splitter().GetVal(shape.reply.GetString(), shape.rows.get());
    benchmark::DoNotOptimize(shape.rows.get());
}

template <int kFields>
void Floor()
{
    OnePass(TheShape<kFields>().text);
}

template <int kFields>
void RowsFloor()
{
    Shape& shape = TheShape<kFields>();
    OnePassIntoRows(shape.text, shape.rows.get());
    benchmark::DoNotOptimize(shape.rows.get());
}

}  // namespace

void RegisterSplitCases()
{
    Register({"StringToken, 19 fields", &Prepare<19>, &StringTokenCall<19>, &Floor<19>, 1.5, 0});
    Register({"StringToken, 136 fields", &Prepare<136>, &StringTokenCall<136>, &Floor<136>, 1.5, 0});
    Register({"StringToken, 300 fields", &Prepare<300>, &StringTokenCall<300>, &Floor<300>, 1.5, 0});
    Register({"GetVal, 19 fields", &Prepare<19>, &GetValCall<19>, &RowsFloor<19>, 1.5, 0});
    Register({"GetVal, 136 fields", &Prepare<136>, &GetValCall<136>, &RowsFloor<136>, 1.5, 0});
    Register({"GetVal, 300 fields", &Prepare<300>, &GetValCall<300>, &RowsFloor<300>, 1.5, 0});
}

}  // namespace bench
