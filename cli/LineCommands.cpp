// idn, write, query and read: one command line to the tester and its reply,
// as a line of text or as one JSON object.

#include "JsonText.h"
#include "Program.h"
#include "Session.h"
#include <cli/station/Simulation.h>

#include <common/CallLine.h>

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <string>

namespace talvane_cli {
namespace {

// What one command does: whether it writes a line (its own, or else the LINE
// argument) and whether it reads a reply.
struct LineCommand {
    std::string name;
    const char* fixedLine;
    bool writes;
    bool reads;
    std::string argument;

    std::string Line() const { return fixedLine ? fixedLine : argument; }
};

// One result; on failure, failure says what went wrong in words for standard error.
void Report(const ProgramOptions& options, const LineCommand& command, bool ok, const std::string* reply,
            const std::string& failure)
{
    const bool transcript = options.transcript && options.sim;
    if (options.json) {
        nlohmann::json result = {{"command", command.name}, {"ok", ok}, {"address", options.address}};
        if (!command.argument.empty())
            result["line"] = command.argument;
        if (reply)
            result["reply"] = *reply;
        if (transcript)
            result["transcript"] = SimulationTranscript();
        std::cout << JsonText(result) << "\n";
        return;
    }
    if (reply && ok)
        std::cout << talvane_common::Printable(*reply) << "\n";
    if (!ok)
        std::cerr << "talvane: " << command.name << " failed: " << failure << "\n";
    if (transcript)
        for (const std::string& entry : SimulationTranscript())
            std::cerr << entry << "\n";
}

int Run(const ProgramOptions& options, const LineCommand& command)
{
    Session session;
    const int opened = OpenTester(options, session);
    if (opened != kDone) {
        if (opened == kCannotOpen && options.json) {
            LineCommand open = command;
            open.name = "open";
            Report(options, open, false, nullptr, std::string());
        }
        return opened;
    }
    const std::string where = "the tester at GPIB address " + std::to_string(options.address);
    std::string reply;
    std::string failure;
    bool ok = true;
    if (command.writes) {
        ok = session.Write(command.Line());
        if (!ok)
            failure = where + " did not take the line (not listening, or no device there)";
    }
    if (ok && command.reads) {
        ok = session.Read(reply);
        if (!ok)
            failure = "no reply from " + where + " within the bus time-out";
    }
    Report(options, command, ok, command.reads ? &reply : nullptr, failure);
    return ok ? kDone : kFailed;
}

// Registers the command, with its LINE argument when it writes one of the caller's.
void Add(CLI::App& app, Program& program, LineCommand command, const char* description)
{
    const auto shared = std::make_shared<LineCommand>(std::move(command));
    CLI::App* sub = app.add_subcommand(shared->name, description);
    if (shared->writes && !shared->fixedLine)
        sub->add_option("LINE", shared->argument, "the command line, sent as given")->required();
    sub->callback([&program, shared] { program.status = Run(program.options, *shared); });
}

}  // namespace

void AddLineCommands(CLI::App& app, Program& program)
{
    Add(app, program, {"idn", "*IDN?", true, true, {}}, "ask the tester's identity (*IDN?)");
    Add(app, program, {"write", nullptr, true, false, {}}, "send one command line");
    Add(app, program, {"query", nullptr, true, true, {}}, "send one command line and print the reply");
    Add(app, program, {"read", nullptr, false, true, {}}, "read and print the reply the tester holds");
}

}  // namespace talvane_cli
