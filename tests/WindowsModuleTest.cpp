// TalvaneDLL.dll as a Windows host loads it at run time: the version resource
// that installers and Explorer read, the flat functions found by their plain
// names, and what load and unload do on the bus. The program links the
// library's objects for the shared test main only; the module under test is the
// DLL, loaded and freed here with its own global objects.

#include "BusTest.h"

#include <talvane/Hooks.h>

#include <windows.h>

#include <string>
#include <vector>

using talvane_test::BusTest;
using talvane_test::Sent;
using testing::ElementsAre;

namespace {

// The module loaded for one test, with the recording hooks installed in it.
class LoadedModule {
public:
    LoadedModule() : m_module(LoadLibraryA("TalvaneDLL.dll"))
    {
        if (!m_module)
            return;
        auto setSleep = Function<void (*)(TalvaneSleepHook, void*)>("TalvaneSetSleepHook");
        auto setBox = Function<void (*)(TalvaneMessageBoxHook, void*)>("TalvaneSetMessageBoxHook");
        if (setSleep && setBox) {
            setSleep(&talvane_test::RecordSleep, nullptr);
            setBox(&talvane_test::RecordMessageBox, nullptr);
        }
    }
    ~LoadedModule() { Free(); }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HMODULE Handle() const { return m_module; }

    template <typename Fn>
    Fn Function(const char* name) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

    void Free()
    {
        if (m_module)
            FreeLibrary(m_module);
        m_module = nullptr;
    }

private:
    HMODULE m_module;
};

std::string ModulePath(HMODULE module)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, length);
}

// The version resource of a file: its fixed part and its string table.
class VersionInfo {
public:
    explicit VersionInfo(const std::string& path)
    {
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        if (size == 0)
            return;
        m_data.resize(size);
        if (!GetFileVersionInfoA(path.c_str(), 0, size, m_data.data()))
            m_data.clear();
    }

    const VS_FIXEDFILEINFO* Fixed() const
    {
        void* value = nullptr;
        UINT length = 0;
        if (m_data.empty() || !VerQueryValueA(m_data.data(), "\\", &value, &length) ||
            length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }

    // The named string in the first language and code page the file declares.
    std::string Text(const char* name) const
    {
        void* value = nullptr;
        UINT length = 0;
        if (m_data.empty() || !VerQueryValueA(m_data.data(), "\\VarFileInfo\\Translation", &value, &length) ||
            length < 2 * sizeof(WORD))
            return "(no translation)";
        const WORD* translation = static_cast<const WORD*>(value);
        char query[128];
        wsprintfA(query, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], name);
        if (!VerQueryValueA(m_data.data(), query, &value, &length) || length == 0)
            return "(missing)";
        return static_cast<const char*>(value);
    }

private:
    std::vector<char> m_data;
};

class WindowsModule : public BusTest {};

TEST_F(WindowsModule, VersionResourceNamesTheLibraryAndVersionOneZeroZeroOne)
{
    LoadedModule module;
    ASSERT_NE(module.Handle(), nullptr);
    const VersionInfo info(ModulePath(module.Handle()));
    const VS_FIXEDFILEINFO* fixed = info.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    const struct {
        const char* name;
        const char* expected;
    } strings[] = {
        {"FileDescription", "TalvaneDLL DLL"}, {"FileVersion", "1.0.0.1"},
        {"ProductVersion", "1.0.0.1"},        {"InternalName", "TalvaneDLL"},
        {"OriginalFilename", "TalvaneDLL.DLL"},
    };
    for (const auto& s : strings) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(info.Text(s.name), s.expected);
    }
}

TEST_F(WindowsModule, FlatFunctionsByPlainNameAndUnloadTakesTheTesterOffLine)
{
    LoadedModule module;
    ASSERT_NE(module.Handle(), nullptr);
    auto connect = module.Function<bool (*)()>("GpibConnect");
    auto write = module.Function<bool (*)(const char*)>("GpibWrite");
    ASSERT_NE(connect, nullptr);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(module.Function<void*>("_GpibConnect"), nullptr);
    ASSERT_TRUE(connect());
    Forget();
    EXPECT_TRUE(write("*RST"));
    module.Free();
    // Process detach, then the global manager's destruction closes the device.
    EXPECT_THAT(Transcript(), ElementsAre(Sent("*RST"), "ibonl 1 0", "ibonl 0 0"));
}

}  // namespace
