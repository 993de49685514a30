// The version resource of TalvaneDLL.dll, as a host's installer and Explorer
// read it with GetFileVersionInfo: version 1.0.0.1 and the library's names.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// The library beside the program, where a host finds it.
std::string LibraryBesideTheProgram()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + "TalvaneDLL.dll";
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

TEST(WindowsVersion, ResourceNamesTheLibraryAndVersionOneZeroZeroOne)
{
    const VersionInfo info(LibraryBesideTheProgram());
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

}  // namespace
