// The help a usage error points at, and the program options of each subcommand.

#include "Usage.h"

#include <cstdio>
#include <initializer_list>

namespace talvane_cli {
namespace {

// The program's options each subcommand takes; the others it refuses.
struct TakenOptions {
    // Must equal what Path builds, such as "trace show", or the entry is never matched.
    const char* path;  // the subcommand, with its parent's name where it has one
    std::initializer_list<const char*> names;
};

// Only feeds the help text and refuses nothing itself. Each name must be an option of the program,
// since get_option throws on an unknown one. A subcommand without an entry, such as "trace", gets
// no list.
const TakenOptions kTaken[] = {
    {"idn", {"--sim", "--address", "--scenario", "--seed", "--real-time", "--transcript", "--json"}},
    {"write", {"--sim", "--address", "--scenario", "--seed", "--real-time", "--transcript", "--json"}},
    {"query", {"--sim", "--address", "--scenario", "--seed", "--real-time", "--transcript", "--json"}},
    {"read", {"--sim", "--address", "--scenario", "--seed", "--real-time", "--transcript", "--json"}},
    {"scenarios", {"--json"}},
    {"demo", {"--scenario", "--seed"}},
    {"shell", {"--sim", "--address", "--scenario", "--seed", "--real-time", "--transcript"}},
    {"trace show", {"--json"}},
    {"replay", {}},
    {"serve", {"--address", "--scenario", "--seed"}},
};

// Climbs through the parents and stops below the program itself, whose name is left out: show
// under trace gives "trace show".
std::string Path(const CLI::App& sub)
{
    const CLI::App* parent = sub.get_parent();
    return parent && parent->get_parent() ? Path(*parent) + " " + sub.get_name() : sub.get_name();
}

std::string OptionsText(const CLI::App& program, std::initializer_list<const char*> names)
{
    if (names.size() == 0)
        return "It takes none of the program's options.\n";
    std::string text = "The program's options it takes (before or after it):\n";
    for (const char* name : names) {
        const CLI::Option* option = program.get_option(name);
        // A type size of 0 marks a flag, which is listed without a value type.
        const std::string value = option->get_type_size() > 0 ? " " + option->get_type_name() : std::string();
        char line[300];
        std::snprintf(line, sizeof line, "  %-22s %s\n", (name + value).c_str(), option->get_description().c_str());
        text += line;
    }
    return text;
}

void List(CLI::App& program, CLI::App& sub)
{
    const std::string path = Path(sub);
    for (const TakenOptions& taken : kTaken)
        if (path == taken.path) {
            const std::string text = OptionsText(program, taken.names);
            // Set as a function, which CLI11 keeps apart from a footer given as text, so a text
            // such as the exit table of trace show is still printed. The string is captured by
            // value because the help is printed long after this returns.
            sub.footer([text] { return text; });
        }
    // The filter that accepts everything matters: without one, get_subcommands returns only the
    // subcommands parsed from the command line.
    for (CLI::App* child : sub.get_subcommands([](CLI::App*) { return true; }))
        List(program, *child);
}

}  // namespace

// Follows the subcommands parsed so far, down to the deepest: "talvane trace show" without its
// file gives "talvane trace show --help", and with none parsed the result is "talvane --help".
std::string HelpCommand(const CLI::App& app)
{
    std::string command = "talvane";
    const CLI::App* at = &app;
    while (true) {
        const std::vector<CLI::App*> parsed = at->get_subcommands();
        if (parsed.empty())
            break;
        at = parsed.front();
        command += " " + at->get_name();
    }
    return command + " --help";
}

// Call it after the program's options and all subcommands are added; what is added later gets no
// list.
void ListProgramOptions(CLI::App& app)
{
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        List(app, *sub);
}

}  // namespace talvane_cli
