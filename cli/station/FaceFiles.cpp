// The program's folder, the places of its faces and its environment, on
// Windows and elsewhere.

#include "FaceFiles.h"

#include <fstream>

#if defined(_WIN32)
#include <windows.h>
#include <stdlib.h>
#else
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace talvane_cli {

// Derives the places of a driver face from the running program's path, and sets environment
// variables. FindFace walks the list of DriverCandidates, which builds on ProgramFolder; an
// unknown folder gives an empty list and so an empty path. Nothing is cached between calls.
std::string ProgramFolder()
{
    std::string path;
#if defined(_WIN32)
    char buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A path that does not fit is cut and reported with the buffer's full size, so a length of
    // MAX_PATH is a failure too.
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    path.assign(buffer, length);
#else
    char buffer[PATH_MAX] = {};
    // readlink writes no terminator, so the path is taken by the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    path.assign(buffer, static_cast<std::size_t>(length));
#endif
    const std::size_t cut = path.find_last_of("/\\");
    // The separator is kept, so "/opt/bin/talvane" gives "/opt/bin/" and callers can append a name
    // directly.
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::vector<std::string> DriverCandidates(const char* file, const char* relativeFolder)
{
#if defined(_WIN32)
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return {};
    std::string relative = relativeFolder;
    for (char& c : relative)
        if (c == '/')
            c = separator;
    std::vector<std::string> candidates{folder + relative + separator + file};
#if !defined(_WIN32)
    candidates.push_back(folder + file);
#endif
    return candidates;
}

bool SetVariable(const char* name, const std::string& value)
{
#if defined(_WIN32)
    // On Windows an empty value removes the variable, while setenv keeps it with an empty value.
    return _putenv_s(name, value.c_str()) == 0;
#else
    return setenv(name, value.c_str(), 1) == 0;
#endif
}

std::string FindFace(const char* file, const char* relativeFolder)
{
    for (const std::string& candidate : DriverCandidates(file, relativeFolder))
        if (std::ifstream(candidate).good())
            return candidate;
    return std::string();
}

}  // namespace talvane_cli
