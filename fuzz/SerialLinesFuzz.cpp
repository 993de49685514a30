// What a USB-serial controller's line may bring after its port opened, in
// the chunks the input says, into the first exchange's scanner, and every
// prefix of the input into the one ++ver parser; the input is also taken as
// a port's name. Each step takes one byte: its low bit set, the rest of the
// byte is the length of the next chunk. The scanner takes a version line
// only as the parser takes it, printable and within the longest answer; the
// parser's answer is one line of printable text, its family that of its
// row; a port's name is a COM port's only when Windows would know it so.

#include <common/AdapterVersion.h>
#include <serial/Controller.h>
#include <serial/SerialPort.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

bool Printable(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

void CheckAnswer(const talvane_common::VersionAnswer& answer)
{
    if (answer.state != talvane_common::VersionState::Answered) {
        Check(answer.line.empty());
        Check((answer.state == talvane_common::VersionState::NoAnswer) == !answer.why.empty());
        return;
    }
    Check(!answer.line.empty() && answer.line.size() < talvane_common::kMostVersionAnswer && Printable(answer.line));
    const talvane_common::ControllerRow& row = talvane_common::ControllerOf(answer.family);
    Check(row.family == answer.family);
    if (answer.family != talvane_common::ControllerFamily::Other)
        Check(std::strstr(answer.line.c_str(), "AR488") == answer.line.c_str() ||
              std::strstr(answer.line.c_str(), "Prologix GPIB") == answer.line.c_str() ||
              std::strstr(answer.line.c_str(), "talvane serve") == answer.line.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    talvane_serial::VersionScanner scanner;
    talvane_common::VersionAnswer found;
    bool seen = false;
    std::string fed;  // the bytes the line brought, without the steps
    std::size_t at = 0;
    while (at < size) {
        const std::size_t step = data[at++];
        const std::size_t length = std::min<std::size_t>((step & 1) ? step >> 1 : 1, size - at);
        fed.append(input, at, length);
        const bool now = scanner.Feed(input.data() + at, length, found);
        Check(!seen || now);  // once found, it stays found
        if (now && !seen) {
            seen = true;
            CheckAnswer(found);
            Check(found.state == talvane_common::VersionState::Answered);
            Check(fed.find(found.line + '\n') != std::string::npos || fed.find(found.line + "\r\n") != std::string::npos);
        }
        at += length;
    }
    for (std::size_t prefix = 0; prefix <= std::min<std::size_t>(size, 256); ++prefix)
        CheckAnswer(talvane_common::ParseVersionAnswer(input.substr(0, prefix)));

    const std::string name = talvane_serial::SystemPortName(input);
    if (talvane_serial::IsComPortName(input))
        Check(name.compare(0, 7, "\\\\.\\COM") == 0 && name.size() <= 10);
    else
        Check(name == input);
    return 0;
}
