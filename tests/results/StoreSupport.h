#pragma once
// What the store's tests share: a folder of their own, a sink that counts
// and keeps what a scan hands out, a file's bytes, and a child process.

#include <results/Store.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace talvane_results_test {

// A fresh folder under the system's temporary folder (mode 0755, so that
// a child that dropped its privileges reaches into it), removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/talvane-store-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        m_path = mkdtemp(name.data());
        chmod(m_path.c_str(), 0755);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

struct ScannedRun {
    std::string id, stationName, product, serial, result;
    bool hasProduct = false, hasSerial = false, done = true;
    std::int64_t timeUs = 0;
};

class KeepingSink : public talvane_results::RowSink {
public:
    void Run(const talvane_results::RunRow& run) override
    {
        EXPECT_EQ(entries, 0u) << "a run after the entries";
        ScannedRun kept;
        kept.id = std::string(run.id);
        kept.stationName = std::string(run.stationName);
        kept.product = std::string(run.product);
        kept.hasProduct = run.hasProduct;
        kept.serial = std::string(run.handsetSerial);
        kept.hasSerial = run.hasSerial;
        kept.result = std::string(run.result);
        kept.done = run.done;
        kept.timeUs = run.timeUs;
        EXPECT_TRUE(runs.emplace(run.key, kept).second) << "a run handed twice";
    }
    void Entry(const talvane_results::EntryRow& entry) override
    {
        ++entries;
        EXPECT_EQ(runs.count(entry.runKey), 1u) << "an entry of a run not handed";
        values[runs[entry.runKey].id].push_back(entry.value);
        names[runs[entry.runKey].id].push_back(std::string(entry.name));
    }
    std::map<std::int64_t, ScannedRun> runs;
    std::size_t entries = 0;
    std::map<std::string, std::vector<double>> values;
    std::map<std::string, std::vector<std::string>> names;
};

// A scan of the runs alone, as a yield scans them: every run, no entry.
inline void ExpectRunsAlone(talvane_results::Store& store, std::size_t runs)
{
    talvane_results::Filter runsOnly;
    runsOnly.runsOnly = true;
    KeepingSink sink;
    store.Scan(runsOnly, sink);
    EXPECT_EQ(sink.runs.size(), runs);
    EXPECT_EQ(sink.entries, 0u);
}

inline std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs the function in a child process; its exit status (the function's
// return), or -1 when it died of a signal.
inline int InChild(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace talvane_results_test
