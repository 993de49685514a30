// talvane: talk to the phone tester from a shell through TalvaneDLL.
//
//   talvane idn                      the tester's identity
//   talvane write ":CONF:CSYS GSM"   send one command line
//   talvane query ":SYST:ERR?"       send one line and print the reply
//   talvane read                     print the reply the tester holds
//   talvane scenarios                the simulated station's scenarios
//   talvane demo [--fast]            a production-test plan on the simulated station
//   talvane shell                    an interactive session with the tester
//   talvane trace show FILE          a bus trace of the trace driver as a table
//   talvane replay FILE              check that a recorded trace replays to itself
//   talvane serve [--port N]         the simulated tester on a TCP port
//   talvane results add FILE...      the line's store: records in, figures out
//   talvane line [--stations 8]      a simulated production line into the results store
//   talvane --version                the program's version and the library's
//
// --sim runs against the simulated bus and tester instead of a GPIB driver,
// in virtual time unless --real-time is given. The exit statuses are those of
// ExitCodes.cpp; --help prints them.

#include "ExitCodes.h"
#include "Program.h"
#include "Usage.h"
#include "Words.h"

#include <talvane/talvane_c.h>

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    using namespace talvane_cli;

    CLI::App app{"talvane: talk to the GSM/GPRS/EGPRS phone tester over GPIB through TalvaneDLL"};
    // One line on standard error: what was wrong with the command line, and
    // the help of the subcommand it was given to.
    app.failure_message([](const CLI::App* program, const CLI::Error& error) {
        return "talvane: " + std::string(error.what()) + " (run '" + HelpCommand(*program) + "')\n";
    });
    // The program's options also stand after the subcommand; subcommands
    // made from here on inherit this.
    app.fallthrough();
    // The program's own version, and the library's as the library gives it
    // (the one loaded, which the results record names too).
    app.set_version_flag("--version", [] {
        return std::string("talvane ") + TALVANE_PROGRAM_VERSION + " (TalvaneDLL " + talvane_version() + ")";
    }, "print the program's and the library's versions");

    Program program;
    ProgramOptions& options = program.options;
    app.add_option("--address", options.address, "GPIB primary address of the tester")
        ->check(CLI::Validator(
            [](std::string& value) {
                int address = 0;
                return WholeNumber(value, 0, 30, address)
                           ? std::string()
                           : value + " is not a GPIB primary address: it wants a whole number from 0 to 30";
            },
            "0..30"))
        ->capture_default_str();
    app.add_flag("--sim", options.sim, "use the simulated bus and tester instead of a GPIB driver");
    app.add_option("--scenario", options.scenario,
                   "with --sim and for the demo: how the simulated station behaves (see: scenarios)")
        ->capture_default_str();
    app.add_option("--seed", options.seed, "with --sim and for the demo: seed of the simulated handset and noise")
        ->capture_default_str();
    app.add_flag("--real-time", options.realTime, "with --sim: let waits and handset delays take real time");
    app.add_flag("--transcript", options.transcript, "with --sim: print the bus transcript (to standard error)");
    app.add_flag("--json", options.json, "print the result as one JSON object");

    AddLineCommands(app, program);
    AddScenariosCommand(app, program);
    AddDemoCommand(app, program);
    AddShellCommand(app, program);
    AddTraceShowCommand(app, program);
    AddReplayCommand(app, program);
    AddServeCommand(app, program);
    AddResultsCommand(app, program);
    AddSimulatedLineCommand(app, program);
    app.require_subcommand(1);
    app.footer(ExitTable(ExitOf::Commands) +
               "demo, trace show, replay, serve, results and line give their own exit status in their --help.");
    ListProgramOptions(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::RequiredError& error) {
        // A word where a subcommand was wanted is named, not taken for a
        // missing subcommand.
        const std::string unknown = UnknownWordText(app);
        return unknown.empty() ? app.exit(error) : app.exit(CLI::ExtrasError(unknown, CLI::ExitCodes::ExtrasError));
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    } catch (const std::exception& error) {
        // Nothing the program did not foresee leaves it as an abort: it is said, and the run failed.
        std::cerr << "talvane: stopped by an unexpected error: " << error.what() << "\n";
        return kFailed;
    }
    return program.status;
}
