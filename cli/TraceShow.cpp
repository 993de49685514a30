// talvane trace show: a bus trace as a table for a person (time, call, bytes
// with escapes, status, error, duration aligned; failed calls marked "!"), or
// as CSV or JSON, one row or object a call. --errors keeps the failed calls
// and the call on each side of them.

#include "Program.h"

#include <ProfilePage.h>
#include <Replayer.h>
#include <TraceProfile.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace talvane_cli {
namespace {

using talvane_driver::TraceLine;

// One line of output, on the way from ShowTrace, which loads the recording, through Select, which
// picks the calls, to one of the three printers. A row only points into the recording's calls, so
// that vector must outlive the rows and stay unchanged while they are in use. A gap between
// selected calls is a row of its own, with number 0 and a null line, and each printer must test
// for it before reading the line.
struct Row {
    std::size_t number;  // the call's position in the trace, from 1
    const TraceLine* line;
};

// Decides by the error bit of the status word alone. ErrorName and the JSON output rely on it to
// leave out iberr for a call that did not fail.
bool Failed(const TraceLine& line) { return (line.ibsta & talvane_driver::kErr) != 0; }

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
    // Quote puts one quote at each end, hence the start at 1 and the length less 2.
    const std::string quoted = talvane_driver::Quote(line.call.bytes);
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

std::string ErrorName(const TraceLine& line) { return Failed(line) ? talvane_driver::Mnemonic(line.iberr) : ""; }

// Every call, or with errorsOnly the failed ones and their neighbours; a
// null line stands for calls left out.
std::vector<Row> Select(const std::vector<TraceLine>& calls, bool errorsOnly)
{
    // Works in two passes, since a failure also keeps the call before it, which one pass would
    // already have left behind. With calls 2 and 7 of 9 failed, calls 1 to 3 and 6 to 8 are kept,
    // with one gap row between 3 and 6.
    std::vector<Row> rows;
    std::vector<bool> keep(calls.size(), !errorsOnly);
    for (std::size_t i = 0; errorsOnly && i < calls.size(); ++i) {
        if (!Failed(calls[i]))
            continue;
        keep[i] = true;
        // The bounds checks here and below matter for a failure in the first or last call, which
        // has only one neighbour.
        if (i > 0)
            keep[i - 1] = true;
        if (i + 1 < calls.size())
            keep[i + 1] = true;
    }
    bool gap = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (!keep[i]) {
            gap = true;
            continue;
        }
        // A gap is written only between two kept calls: calls left out before the first or after
        // the last kept one leave no mark.
        if (gap && !rows.empty())
            rows.push_back(Row{0, nullptr});
        gap = false;
        rows.push_back(Row{i + 1, &calls[i]});
    }
    return rows;
}

// Quotes a field only when it holds a comma, a quote or a line feed, and doubles the quotes
// inside: a"b becomes "a""b".
std::string Csv(const std::string& field)
{
    if (field.find_first_of(",\"\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

void PrintCsv(const std::vector<Row>& rows)
{
    std::cout << "call,time,function,arguments,bytes,ibsta,iberr,ibcntl,duration_us\n";
    for (const Row& row : rows) {
        // Gap rows are dropped here and in the JSON, where a jump in the call number is the only
        // sign of them.
        if (!row.line)
            continue;
        const TraceLine& line = *row.line;
        std::cout << row.number << ',' << Csv(line.time) << ',' << line.call.function << ',' << Arguments(line) << ','
                  << Csv(EscapedBytes(line)) << ',' << Status(line) << ',' << ErrorName(line) << ',' << line.ibcntl
                  << ',' << line.micros << '\n';
    }
}

void PrintJson(const std::vector<Row>& rows)
{
    nlohmann::json calls = nlohmann::json::array();
    for (const Row& row : rows) {
        if (!row.line)
            continue;
        const TraceLine& line = *row.line;
        nlohmann::json call = {{"call", row.number},
                               {"time", line.time},
                               {"function", line.call.function},
                               {"arguments", line.call.numbers},
                               {"line", talvane_driver::Format(line.call)},
                               {"ibsta", line.ibsta},
                               {"failed", Failed(line)},
                               {"ibcntl", line.ibcntl},
                               {"duration_us", line.micros}};
        // Null means the call carried no bytes at all, while an empty string means it carried zero
        // bytes; the CSV column is empty for both.
        call["bytes"] = line.call.hasBytes ? nlohmann::json(EscapedBytes(line)) : nlohmann::json();
        call["iberr"] = Failed(line) ? nlohmann::json(ErrorName(line)) : nlohmann::json();
        // Unlike bytes and iberr, the key is absent, not null, when the trace line has no
        // descriptor.
        if (line.hasDescriptor)
            call["descriptor"] = line.descriptor;
        calls.push_back(call);
    }
    std::cout << calls.dump(2) << "\n";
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

void PrintTable(const std::vector<Row>& rows)
{
    // Column widths from the rows shown; a very long reply widens only its own row.
    const std::size_t kMostBytesWidth = 48;
    // The starting widths are the lengths of the headings "time", "call", "bytes" and "duration",
    // so a column is never narrower than its title.
    std::size_t timeWidth = 4, callWidth = 4, bytesWidth = 5, durationWidth = 8;
    for (const Row& row : rows) {
        if (!row.line)
            continue;
        timeWidth = std::max(timeWidth, row.line->time.size());
        callWidth = std::max(callWidth, Call(*row.line).size());
        // The 2 is for the outer quotes, which EscapedBytes strips but the table prints: 10
        // escaped characters need 12 columns, and 100 count as 48.
        bytesWidth = std::max(bytesWidth, std::min(kMostBytesWidth, EscapedBytes(*row.line).size() + 2));
        // The 3 is for " us", appended when the row is printed: 125000 needs 9 columns.
        durationWidth = std::max(durationWidth, std::to_string(row.line->micros).size() + 3);
    }
    // The two leading spaces stand above the "! " mark. The status and error headings have fixed
    // widths of 6 and 5, matching "0x" with four digits and the padding of the error name below.
    std::cout << "  " << Padded("time", timeWidth) << "  " << Padded("call", callWidth) << "  "
              << Padded("bytes", bytesWidth) << "  status  error  " << RightAligned("duration", durationWidth) << "\n";
    for (const Row& row : rows) {
        if (!row.line) {
            std::cout << "  ...\n";
            continue;
        }
        const TraceLine& line = *row.line;
        const std::string bytes = line.call.hasBytes ? talvane_driver::Quote(line.call.bytes) : std::string();
        std::cout << (Failed(line) ? "! " : "  ") << Padded(line.time, timeWidth) << "  "
                  << Padded(Call(line), callWidth) << "  " << Padded(bytes, bytesWidth) << "  " << Status(line)
                  << "  " << Padded(ErrorName(line), 5) << "  "
                  << RightAligned(std::to_string(line.micros) + " us", durationWidth) << "\n";
    }
}

// The trace's profile as a page, in place of the table.
int WriteProfile(const talvane_driver::Recording& recording, const std::string& page)
{
    talvane_profile::Timeline timeline;
    std::string why;
    if (!talvane_profile::TraceTimeline(recording, timeline, why)) {
        std::cerr << "talvane: " << why << "\n";
        return kTraceUnreadable;
    }
    std::ofstream out(page, std::ios::binary | std::ios::trunc);
    out << talvane_profile::ProfilePage(timeline);
    // Closing before the test flushes the buffered page, so one check covers a failed open, write
    // or flush.
    out.close();
    if (out)
        return kTraceShown;
    std::cerr << "talvane: cannot write " << page << "\n";
    return kTraceUnreadable;
}

int ShowTrace(const std::string& file, bool errorsOnly, bool csv, bool json, const std::string& profile)
{
    talvane_driver::Recording recording;
    std::string why;
    if (!talvane_driver::LoadRecording(file, recording, why)) {
        std::cerr << "talvane: " << why << "\n";
        return kTraceUnreadable;
    }
    // --json belongs to the program and --csv to the subcommand, so the clash is tested here by
    // hand. It comes after the load, so an unreadable file is reported first.
    if (csv && json) {
        std::cerr << "talvane: trace show takes --csv or --json, not both\n";
        return kTraceUnreadable;
    }
    // A profile page takes the whole recording and goes before the choice of format: given
    // together with --json, only the page is written.
    if (!profile.empty())
        return WriteProfile(recording, profile);
    const std::vector<Row> rows = Select(recording.calls, errorsOnly);
    if (csv)
        PrintCsv(rows);
    else if (json)
        PrintJson(rows);
    else
        PrintTable(rows);
    return kTraceShown;
}

}  // namespace

void AddTraceShowCommand(CLI::App& app, Program& program)
{
    struct Options {
        std::string file;
        bool errors = false;
        bool csv = false;
        bool json = false;
        std::string profile;
    };
    // Shared with the callback because the parser writes into these fields after this function has
    // returned; the callback's copy of the pointer keeps them alive. app and program are held by
    // reference and must outlive the parse.
    auto options = std::make_shared<Options>();
    CLI::App* trace = app.add_subcommand("trace", "read a bus trace of the trace driver (see: trace show --help)");
    trace->require_subcommand(1);
    CLI::App* show = trace->add_subcommand("show", "print a bus trace as a table, or as CSV or JSON");
    show->add_option("FILE", options->file, "the trace (TALVANE_TRACE_FILE of the traced host)")->required();
    show->add_flag("--errors", options->errors, "only the failed calls and the call before and after each");
    show->add_flag("--csv", options->csv, "one CSV row a call, with a header row");
    // excludes looks the other options up by name, so --csv and --errors must be added before this
    // one.
    show->add_option("--profile", options->profile,
                     "write the trace's timeline to this HTML page instead: the time in calls and the gaps between")
        ->excludes("--csv")
        ->excludes("--errors");
    show->footer("Failed calls are marked \"!\"; --json gives a JSON array, one object a call.\n" +
                 ExitTable(ExitOf::TraceShow));
    // A trace file is all it reads: the options that choose a tester are refused.
    show->callback([&app, options, &program] {
        // Throws when one of these was given, so the trace is then not read. --json is missing
        // from the list because it is used just below; the entry for "trace show" in Usage.cpp
        // must agree with this list.
        RefuseProgramOptions(app, {"--address", "--sim", "--scenario", "--seed", "--real-time", "--transcript"});
        program.status =
            ShowTrace(options->file, options->errors, options->csv, program.options.json, options->profile);
    });
}

}  // namespace talvane_cli
