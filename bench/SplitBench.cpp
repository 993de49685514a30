// The reply splitters against the one-pass floor, on averaged arrays of 19
// fields (a GSM transmitter array), 136 and 300 fields.

#include "Harness.h"

#include <talvane/GSMWT4400.h>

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

}  // namespace

void RegisterSplitCases()
{
    Register({"StringToken, 19 fields", &Prepare<19>, &StringTokenCall<19>, &Floor<19>, 1.5, 0});
    Register({"StringToken, 136 fields", &Prepare<136>, &StringTokenCall<136>, &Floor<136>, 1.5, 0});
    Register({"StringToken, 300 fields", &Prepare<300>, &StringTokenCall<300>, &Floor<300>, 1.5, 0});
    Register({"GetVal, 19 fields", &Prepare<19>, &GetValCall<19>, &Floor<19>, 1.5, 0});
    Register({"GetVal, 136 fields", &Prepare<136>, &GetValCall<136>, &Floor<136>, 1.5, 0});
    Register({"GetVal, 300 fields", &Prepare<300>, &GetValCall<300>, &Floor<300>, 1.5, 0});
}

}  // namespace bench
