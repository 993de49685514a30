// StringToken over replies from the 19 fields of a GSM transmitter array to
// thousands of fields: the time per reply grows in proportion to its length.

#include "parse/StringToken.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A reply of count fields such as the tester sends: "0.50,-1.25,0.50,...".
CString Reply(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += (i % 2) ? "-1.25" : "0.50";
    }
    return CString(text.c_str());
}

void BM_StringToken(benchmark::State& state)
{
    const CString reply = Reply(static_cast<int>(state.range(0)));
    const CString comma(",");
    for (auto _ : state) {
        CStringArray fields;
        talvane::StringToken(reply, comma, fields, 1);
        benchmark::DoNotOptimize(fields.GetSize());
    }
    state.SetComplexityN(reply.GetLength());
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * reply.GetLength());
}

BENCHMARK(BM_StringToken)->RangeMultiplier(4)->Range(19, 19 << 10)->Complexity(benchmark::oN);

}  // namespace
