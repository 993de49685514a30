// talvane trace show: a bus trace as a table for a person (the call's number
// as the replay's divergence report counts it, time, call, bytes with
// escapes, status, error, byte count, duration aligned; failed calls marked
// "!"), or as CSV or JSON, one row or object a call, the status word in hex in
// all three. --errors keeps the failed calls and the call on each side of
// them, and says so when there is none. A close of a descriptor that an
// earlier close already took off line (the library closes once more, and the
// driver answers EDVR) is marked as such in all three forms and is no error
// for --errors; --all-errors counts it.
//
// The file is streamed, three times through: which calls are errors, the
// widths of the rows shown, then the rows; a trace of any length takes the
// memory of a line and a bit a call.

#include "Program.h"
#include "Words.h"

#include <common/OutputFile.h>
#include <cli/profile/ProfilePage.h>
#include <common/TraceFile.h>
#include <cli/profile/TraceProfile.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace talvane_cli {
namespace {

using talvane_common::TraceLine;

struct ShowOptions {
    std::string file;
    bool errors = false;
    bool allErrors = false;
    bool csv = false;
    bool json = false;
    std::string profile;  // a page to write instead of the table
};

const char* const kCsvHeader = "call,time,function,arguments,bytes,ibsta,iberr,ibcntl,duration_us,closed_by_call";

bool Failed(const TraceLine& line) { return (line.ibsta & talvane_common::kErr) != 0; }

// Which close of a descriptor is a second one: ibonl ud 0 failing with EDVR
// after an earlier ibonl ud 0 took ud off line, and no ibdev gave ud again.
class SecondCloses {
public:
    // The number of the call that took the descriptor off line, when this
    // call closes it again; else 0.
    std::size_t ClosedBy(const TraceLine& line, std::size_t number)
    {
        const talvane_common::CallLine& call = line.call;
        if (call.function == "ibdev" && !Failed(line) && line.hasDescriptor) {
            m_offLine.erase(line.descriptor);
            return 0;
        }
        if (call.function != "ibonl" || call.numbers.size() != 2 || call.numbers[1] != 0)
            return 0;
        const long descriptor = call.numbers[0];
        if (!Failed(line)) {
            // A driver hands out few descriptors; a trace that claims more is
            // followed as far as this bound.
            if (m_offLine.size() < kMostDescriptors || m_offLine.count(descriptor))
                m_offLine[descriptor] = number;
            return 0;
        }
        const auto closed = m_offLine.find(descriptor);
        return line.iberr == talvane_common::EDVR && closed != m_offLine.end() ? closed->second : 0;
    }

private:
    static constexpr std::size_t kMostDescriptors = 4096;
    std::map<long, std::size_t> m_offLine;
};

// One call of the trace as shown: its number from 1 and, for a second close,
// the call that closed the descriptor first.
struct Row {
    std::size_t number;
    const TraceLine& line;
    std::size_t closedBy;
};

using RowSink = std::function<void(const Row&)>;

// Every call of the file, at most limit of them, in order; false with the
// reason when the file cannot be read or holds a line that is no trace line.
bool EachCall(const std::string& file, std::size_t limit, const RowSink& sink, std::string& why)
{
    talvane_common::TraceReader reader;
    if (!reader.Open(file, why))
        return false;
    SecondCloses closes;
    TraceLine line;
    for (std::size_t number = 1; number <= limit && reader.Next(line, why); ++number)
        sink(Row{number, line, closes.ClosedBy(line, number)});
    if (why.empty())
        return true;
    why = file + ", " + why;
    return false;
}

// Joins the numbers with single spaces, so 0 and 4 give "0 4"; a call without numbers gives an
// empty text, which Call tests to avoid a trailing space.
std::string Arguments(const TraceLine& line)
{
    std::string text;
    for (long number : line.call.numbers)
        text += (text.empty() ? "" : " ") + std::to_string(number);
    return text;
}

std::string Call(const TraceLine& line)
{
    const std::string arguments = Arguments(line);
    return arguments.empty() ? line.call.function : line.call.function + " " + arguments;
}

// The bytes as the transcript quotes them, without the outer quotes.
std::string EscapedBytes(const TraceLine& line)
{
    if (!line.call.hasBytes)
        return std::string();
    const std::string quoted = talvane_common::Quote(line.call.bytes);
    return quoted.substr(1, quoted.size() - 2);
}

std::string Status(const TraceLine& line)
{
    char text[16];
    // Only the low 16 bits are shown. The mask keeps a sign-extended status at four digits: -32768
    // prints as 0x8000, not 0xffff8000.
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(line.ibsta) & 0xffffu);
    return text;
}

std::string ErrorName(const TraceLine& line) { return Failed(line) ? talvane_common::Mnemonic(line.iberr) : ""; }

std::string SecondCloseNote(const Row& row)
{
    return "second close of descriptor " + std::to_string(row.line.call.numbers[0]) + ", off line since call " +
           std::to_string(row.closedBy);
}

void CsvRow(const Row& row)
{
    const TraceLine& line = row.line;
    // The bytes as text with the table's escapes, a double quote as itself:
    // the CSV quoting is the only quoting in the field.
    const std::string bytes = line.call.hasBytes ? talvane_common::Printable(line.call.bytes) : std::string();
    std::cout << row.number << ',' << CsvField(line.time) << ',' << line.call.function << ',' << Arguments(line) << ','
              << CsvField(bytes) << ',' << Status(line) << ',' << ErrorName(line) << ',' << line.ibcntl << ','
              << line.micros << ',' << (row.closedBy ? std::to_string(row.closedBy) : std::string()) << '\n';
}

// One object of the array, indented as the element of an array dumped with
// an indent of 2.
void JsonRow(const Row& row, bool first)
{
    const TraceLine& line = row.line;
    nlohmann::json call = {{"call", row.number},
                           {"time", line.time},
                           {"function", line.call.function},
                           {"arguments", line.call.numbers},
                           {"line", talvane_common::Format(line.call)},
                           {"ibsta", Status(line)},
                           {"failed", Failed(line)},
                           {"ibcntl", line.ibcntl},
                           {"duration_us", line.micros}};
    call["bytes"] = line.call.hasBytes ? nlohmann::json(EscapedBytes(line)) : nlohmann::json();
    call["iberr"] = Failed(line) ? nlohmann::json(ErrorName(line)) : nlohmann::json();
    if (line.hasDescriptor)
        call["descriptor"] = line.descriptor;
    if (row.closedBy)
        call["closed_by_call"] = row.closedBy;
    std::string text = call.dump(2);
    std::string indented = "  ";
    for (char c : text)
        indented += c == '\n' ? std::string("\n  ") : std::string(1, c);
    std::cout << (first ? "[\n" : ",\n") << indented;
}

// The size test comes first because the subtraction is unsigned: a text longer than the width
// would otherwise ask for a huge run of spaces. Such a text is returned whole, never cut.
std::string Padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string RightAligned(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Column widths from the rows shown; a very long reply widens only its own row.
struct Widths {
    std::size_t number = 1, time = 4, call = 4, bytes = 5, count = 6, duration = 8;

    void Take(const Row& row)
    {
        const std::size_t kMostBytesWidth = 48;
        number = std::max(number, std::to_string(row.number).size());
        time = std::max(time, row.line.time.size());
        call = std::max(call, Call(row.line).size());
        bytes = std::max(bytes, std::min(kMostBytesWidth, EscapedBytes(row.line).size() + 2));
        count = std::max(count, std::to_string(row.line.ibcntl).size());
        duration = std::max(duration, std::to_string(row.line.micros).size() + 3);
    }
};

void TableHeader(const Widths& widths)
{
    std::cout << "  " << RightAligned("#", widths.number) << "  " << Padded("time", widths.time) << "  "
              << Padded("call", widths.call) << "  " << Padded("bytes", widths.bytes) << "  status  error  "
              << RightAligned("ibcntl", widths.count) << "  " << RightAligned("duration", widths.duration) << "\n";
}

// The trace's profile as a page, in place of the table; the page is tried
// before the trace is read, and an earlier page of its name stays whole until
// the new one is (OutputFile.h).
int WriteProfile(const std::string& file, const std::string& page)
{
    talvane_common::OutputFile output;
    talvane_profile::Timeline timeline;
    std::string why;
    if (!output.Open(page, why)) {
        std::cerr << "talvane: " << why << "\n";
        return kTraceUnreadable;
    }
    if (!talvane_profile::TraceTimeline(file, timeline, why)) {
        std::cerr << "talvane: " << why << "\n";
        return kTraceUnreadable;
    }
    if (output.Write(talvane_profile::ProfilePage(timeline), why) && output.Finish(why))
        return kTraceShown;
    std::cerr << "talvane: " << why << "\n";
    return kTraceUnreadable;
}

void TableRow(const Row& row, const Widths& widths)
{
    const TraceLine& line = row.line;
    const std::string bytes = line.call.hasBytes ? talvane_common::Quote(line.call.bytes) : std::string();
    const char* mark = Failed(line) && !row.closedBy ? "! " : "  ";
    std::cout << mark << RightAligned(std::to_string(row.number), widths.number) << "  " << Padded(line.time, widths.time)
              << "  " << Padded(Call(line), widths.call) << "  " << Padded(bytes, widths.bytes) << "  " << Status(line)
              << "  " << Padded(ErrorName(line), 5) << "  " << RightAligned(std::to_string(line.ibcntl), widths.count)
              << "  " << RightAligned(std::to_string(line.micros) + " us", widths.duration);
    if (row.closedBy)
        std::cout << "  " << SecondCloseNote(row);
    std::cout << "\n";
}

int ShowTrace(const ShowOptions& options)
{
    if (!options.profile.empty())
        return WriteProfile(options.file, options.profile);
    const bool errorsOnly = options.errors || options.allErrors;
    // 1. Which calls are errors, and how many calls there are: later passes
    // take no more, should a host append to the file meanwhile.
    std::vector<bool> error;
    std::size_t errors = 0, secondCloses = 0;
    std::string why;
    const bool read = EachCall(
        options.file, static_cast<std::size_t>(-1),
        [&](const Row& row) {
            error.push_back(Failed(row.line) && (!row.closedBy || options.allErrors));
            errors += error.back() ? 1 : 0;
            secondCloses += row.closedBy ? 1 : 0;
        },
        why);
    if (!read) {
        std::cerr << "talvane: " << why << "\n";
        return kTraceUnreadable;
    }
    const std::size_t count = error.size();
    if (count == 0) {  // as for replay: no call, nothing to show
        std::cerr << "talvane: " << options.file << ", it holds no driver call\n";
        return kTraceUnreadable;
    }
    // --errors on a trace without a failed call: said in a line, where the
    // table would stand, and on standard error beside CSV's header and JSON's
    // empty array, which stay what a reader of those forms expects.
    if (errorsOnly && errors == 0) {
        std::string none = options.file + ": no failed call in " + std::to_string(count) + " calls";
        if (secondCloses)
            none += " (" + std::to_string(secondCloses) + " second close" + (secondCloses == 1 ? "" : "s") +
                    " of a descriptor already off line left out: --all-errors shows them)";
        if (options.csv)
            std::cout << kCsvHeader << "\n";
        else if (options.json)
            std::cout << "[]\n";
        (options.csv || options.json ? std::cerr << "talvane: " : std::cout) << none << "\n";
        return kTraceShown;
    }
    const auto shown = [&](std::size_t number) {
        const std::size_t i = number - 1;
        return !errorsOnly || error[i] || (i > 0 && error[i - 1]) || (i + 1 < count && error[i + 1]);
    };
    // 2. The widths of the table.
    Widths widths;
    if (!options.csv && !options.json &&
        !EachCall(options.file, count, [&](const Row& row) { if (shown(row.number)) widths.Take(row); }, why)) {
        std::cerr << "talvane: " << why << "\n";
        return kTraceUnreadable;
    }
    // 3. The rows.
    if (options.csv)
        std::cout << kCsvHeader << "\n";
    else if (!options.json)
        TableHeader(widths);
    bool first = true;
    bool gap = false;
    const bool printed = EachCall(
        options.file, count,
        [&](const Row& row) {
            if (!shown(row.number)) {
                gap = true;
                return;
            }
            if (options.csv) {
                CsvRow(row);
            } else if (options.json) {
                JsonRow(row, first);
            } else {
                if (gap && !first)
                    std::cout << "  ...\n";
                TableRow(row, widths);
            }
            gap = false;
            first = false;
        },
        why);
    if (options.json)
        std::cout << (first ? "[]\n" : "\n]\n");
    if (!printed) {
        std::cerr << "talvane: " << why << "\n";
        return kTraceUnreadable;
    }
    return kTraceShown;
}

}  // namespace

void AddTraceShowCommand(CLI::App& app, Program& program)
{
    auto options = std::make_shared<ShowOptions>();
    CLI::App* trace = app.add_subcommand("trace", "read a bus trace of the trace driver (see: trace show --help)");
    trace->require_subcommand(1);
    CLI::App* show = trace->add_subcommand("show", "print a bus trace as a table, or as CSV or JSON");
    show->add_option("FILE", options->file, "the trace (TALVANE_TRACE_FILE of the traced host)")->required();
    show->add_flag("--errors", options->errors, "only the failed calls and the call before and after each");
    show->add_flag("--all-errors", options->allErrors,
                   "as --errors, counting a second close of a descriptor already off line as a failure too");
    show->add_flag("--csv", options->csv, "one CSV row a call, with a header row");
    show->add_option("--profile", options->profile,
                     "write the trace's timeline to this HTML page instead: the time in calls and the gaps between")
        ->excludes("--csv")
        ->excludes("--errors")
        ->excludes("--all-errors");
    show->footer("Calls are numbered from 1 as a replay's divergence report counts them; failed calls are marked "
                 "\"!\", a second close of a descriptor (EDVR from the driver) names the call that closed it first.\n"
                 "--json gives a JSON array, one object a call; ibsta is in hex in every form. --errors on a trace without "
                 "a failed call says so.\n" +
                 ExitTable(ExitOf::TraceShow));
    // A trace file is all it reads: the options that choose a tester are refused.
    show->callback([&app, options, &program] {
        RefuseProgramOptions(app, {"--address", "--sim", "--scenario", "--seed", "--real-time", "--transcript"});
        if (options->csv && program.options.json)
            throw CLI::ExcludesError("--csv", "--json");
        options->json = program.options.json;
        program.status = ShowTrace(*options);
    });
}

}  // namespace talvane_cli
