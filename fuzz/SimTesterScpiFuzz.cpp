// The simulated tester's command parser on arbitrary lines: every line of the
// input through the unit splitter and the unit parser, then as a message to a
// whole simulated tester, whose replies are read off as the controller would.

#include <sim/tester/ScpiParser.h>
#include <sim/tester/SimTester.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void Drain(sim::SimTester& tester)
{
    std::string bytes;
    bool end = false;
    for (int reads = 0; reads < 64 && tester.Talk(1024, bytes, end); ++reads)
        bytes.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    sim::SimTester tester;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;

        std::vector<std::string> root;
        for (const std::string& unit : sim::SplitUnits(line)) {
            sim::ScpiCommand command;
            sim::ParseUnit(unit, root, command);
        }
        tester.Receive(line);
        Drain(tester);
    }
    return 0;
}
