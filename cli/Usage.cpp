// The help a usage error points at, and the program options of each subcommand.

#include "Usage.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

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

// A word this close to a subcommand's name is taken as a slip of the keyboard.
constexpr std::size_t kMostSlip = 2;

// The deepest subcommand the parse reached, and its path from the program.
const CLI::App& Deepest(const CLI::App& program, std::string& path)
{
    path = "talvane";
    const CLI::App* at = &program;
    for (std::vector<CLI::App*> parsed = at->get_subcommands(); !parsed.empty(); parsed = at->get_subcommands()) {
        at = parsed.front();
        path += " " + at->get_name();
    }
    return *at;
}

// Letters' edits (insert, delete, change one) that turn one word into the other.
std::size_t EditDistance(const std::string& from, const std::string& to)
{
    // One row of the table at a time: row[j] is the distance from the
    // letters of from seen so far to the first j letters of to.
    std::vector<std::size_t> row(to.size() + 1);
    for (std::size_t j = 0; j <= to.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

}  // namespace

std::string UnknownWordText(const CLI::App& program)
{
    std::string path;
    const CLI::App& at = Deepest(program, path);
    // The words nobody took stay with the program (CLI11 hands them up).
    const std::vector<std::string> left = program.remaining();
    const std::vector<const CLI::App*> subcommands = at.get_subcommands([](const CLI::App*) { return true; });
    if (left.empty() || subcommands.empty() || at.get_require_subcommand_min() == 0)
        return std::string();
    const std::string& word = left.front();
    std::size_t closest = kMostSlip + 1;
    for (const CLI::App* sub : subcommands)
        closest = std::min(closest, EditDistance(word, sub->get_name()));
    std::string named;
    for (const CLI::App* sub : subcommands)
        if (closest <= kMostSlip && EditDistance(word, sub->get_name()) == closest)
            named += (named.empty() ? "" : "' or '") + path + " " + sub->get_name();
    std::string text = "'" + word + "' is no " + (word.compare(0, 1, "-") == 0 ? "option" : "subcommand") + " of " + path;
    if (!named.empty())
        return text + ": did you mean '" + named + "'?";
    text += "; its subcommands:";
    for (std::size_t i = 0; i < subcommands.size(); ++i)
        text += (i == 0 ? " " : ", ") + subcommands[i]->get_name();
    return text;
}

std::string HelpCommand(const CLI::App& app)
{
    std::string path;
    Deepest(app, path);
    return path + " --help";
}

// Call it after the program's options and all subcommands are added; what is added later gets no
// list.
void ListProgramOptions(CLI::App& app)
{
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        List(app, *sub);
}

}  // namespace talvane_cli
