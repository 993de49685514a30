// station_host: the host program of the trace and replay tests. It connects
// through the flat functions, sends each command line given (a line ending in
// '?' is written and its reply read, "read" reads alone, any other line is
// written), disconnects and prints each result. Which driver it reaches is
// the environment's (TALVANE_GPIB_LIBRARY), as for any host.
//
//   station_host [--station] [--transcript FILE] LINE...
//
// --station plugs the simulated tester in at address 4 of the simulated bus
// this program carries, for a trace driver to reach through it; --transcript
// writes that bus's own transcript to FILE at the end. The library's waits go
// to the bus clock, so nothing sleeps for real. The program loads TalvaneDLL at
// run time and unloads it before it writes the transcript, so that the calls
// of the library's unload are in it too. Exit status: 0 every call succeeded,
// 1 one failed, 2 the library could not be loaded.

#include <talvane/TalvaneDLL.h>

#include <sim/bus/SimBus.h>
#include <sim/tester/SimTester.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

#if defined(_WIN32)
void* OpenLibrary(const char* path) { return reinterpret_cast<void*>(LoadLibraryA(path)); }
void* Symbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
void* OpenLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* Symbol(void* library, const char* name) { return dlsym(library, name); }
void CloseLibrary(void* library) { dlclose(library); }
#endif

// The flat functions the host calls, looked up in the loaded library.
struct Library {
    void* handle = nullptr;
    decltype(&::GpibConnect) connect = nullptr;
    decltype(&::GpibWrite) write = nullptr;
    decltype(&::GpibRead) read = nullptr;
    decltype(&::GpibDisConnect) disconnect = nullptr;
    decltype(&::TalvaneSetSleepHook) setSleepHook = nullptr;

    template <typename Function>
    bool Find(const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(Symbol(handle, name));
        return function != nullptr;
    }

    bool Load()
    {
        handle = OpenLibrary(TALVANE_LIBRARY_PATH);
        return handle && Find("GpibConnect", connect) && Find("GpibWrite", write) && Find("GpibRead", read) &&
               Find("GpibDisConnect", disconnect) && Find("TalvaneSetSleepHook", setSleepHook);
    }
};

void BusSleep(unsigned long milliseconds, int alertable, void* /*context*/)
{
    sim::bus::RecordSleep(milliseconds, alertable != 0);
}

bool g_allPassed = true;

void Show(const std::string& what, bool ok, const char* reply = nullptr)
{
    std::printf("%s -> %d", what.c_str(), ok ? 1 : 0);
    if (reply && ok)
        std::printf(" %s", sim::bus::Quote(reply).c_str());
    std::printf("\n");
    g_allPassed = g_allPassed && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string transcript;
    std::vector<std::string> lines;
    std::shared_ptr<sim::SimTester> tester;
    sim::bus::Reset();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--station") == 0)
            tester = sim::AttachTester(sim::Scenario(), 4);
        else if (std::strcmp(argv[i], "--transcript") == 0 && i + 1 < argc)
            transcript = argv[++i];
        else
            lines.push_back(argv[i]);
    }
    Library library;
    if (!library.Load()) {
        std::fprintf(stderr, "station_host: cannot load %s\n", TALVANE_LIBRARY_PATH);
        return 2;
    }
    library.setSleepHook(&BusSleep, nullptr);

    Show("connect", library.connect());
    char reply[101];
    for (const std::string& line : lines) {
        const bool query = !line.empty() && line.back() == '?';
        const bool reads = query || line == "read";
        bool ok = true;
        if (line != "read")
            ok = library.write(line.c_str());
        reply[0] = '\0';
        if (ok && reads)
            ok = library.read(reply, sizeof reply);
        Show(line, ok, reads ? reply : nullptr);
    }
    Show("disconnect", library.disconnect());
    CloseLibrary(library.handle);  // the library's unload takes the descriptor off line

    if (!transcript.empty()) {
        std::ofstream file(transcript, std::ios::binary);
        for (const std::string& entry : sim::bus::Transcript())
            file << entry << "\n";
    }
    return g_allPassed ? 0 : 1;
}
