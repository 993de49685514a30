// The SQLite store: the record check (each refusal names its key and stores
// nothing), adding and scanning, ids, hostile texts, and the bad stores a
// station meets (a folder, a FIFO, read-only, a full disk, a truncated file,
// another program's file, a newer store): one line, nothing half-written.

#include "RecordMaker.h"
#include "StoreSupport.h"

#include <results/Deliver.h>
#include <results/Record.h>
#include <common/Sha256.h>
#include <results/Store.h>
#include <results/Time.h>

#include <talvane/talvane_results.h>

#include <sqlite3.h>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

using namespace talvane_results;
using namespace talvane_results_test;
using Json = nlohmann::json;

std::size_t CountRuns(Store& store, const Filter& filter = {})
{
    KeepingSink sink;
    store.Scan(filter, sink);
    return sink.runs.size();
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(RecordCheck, RefusesABadRecordNamingItsFirstBadKeyAndStoresNothing)
{
    TempFolder folder;
    const auto store = Store::Open(folder.Path("station.db"));
    const Json good = MakeRecord();
    struct Case {
        const char* what;
        std::string text;
        const char* line;   // the start of the refusal
    };
    Json missing = good;
    missing.erase("wall_s");
    Json wrongType = good;
    wrongType["wall_s"] = "0.5";
    Json twice = good;
    twice["results"][2]["name"] = twice["results"][0]["name"];
    Json noId = good;
    noId["id"] = "not-a-uuid";
    Json done = good;
    done["done"] = "yes";
    Json sha = good;
    sha["limit_set"]["sha256"] = std::string(64, 'A');
    Json when = good;
    when["timestamp"] = "yesterday";
    Json verdict = good;
    verdict["result"] = "maybe";
    Json schema = good;
    schema["schema"] = 3;
    Json newline = good;
    newline["result"] = "pa\nss";
    Json longName = good;
    longName["results"][2]["name"] = std::string(500, 'x');
    longName["results"][1]["name"] = std::string(500, 'x');
    Json entryMissing = good;
    entryMissing["results"][1].erase("limits");
    Json stationEmpty = good;
    stationEmpty["station_name"] = "";
    Json withNul = good;
    withNul["handset_serial"] = std::string("SN\0" "1", 4);
    const std::string text = good.dump();
    const Case cases[] = {
        {"a missing key", missing.dump(), "wall_s: missing"},
        {"a wrong type", wrongType.dump(), "wall_s: not a number"},
        {"a value beyond a double", Replace(text, "30.25", "1e999"), "results[1].value: not a finite number"},
        {"NaN, which JSON has not", Replace(text, "30.25", "NaN"), "results[1].value: not valid JSON"},
        {"a measurement twice", twice.dump(), "results[2].name: \"tx_power_pcl_0\" stands twice"},
        {"text that is not UTF-8", Replace(text, "bench-1", "bench-\xc3\x28"), "station_name: not UTF-8 text"},
        {"an id that is no UUID", noId.dump(), "id: not a UUID"},
        {"done that is no boolean", done.dump(), "done: not true or false"},
        {"an uppercase digest", sha.dump(), "limit_set.sha256: not 64 lowercase hex digits"},
        {"a timestamp that is no time", when.dump(), "timestamp: \"yesterday\" is not an ISO 8601 time"},
        {"a result of no kind", verdict.dump(), "result: \"maybe\" is not one of pass, fail, stopped"},
        {"a layout this program does not read", schema.dump(), "schema: not 1 or 2"},
        {"a newline in a value, shown escaped", newline.dump(), "result: \"pa\\x0ass\" is not one of"},
        {"a long name, shown cut", longName.dump(), "results[2].name: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" stands twice"},
        {"an entry without limits", entryMissing.dump(), "results[1].limits: missing"},
        {"an empty station name", stationEmpty.dump(), "station_name: empty"},
        {"a NUL in a text", withNul.dump(), "handset_serial: holds a NUL character"},
        {"no JSON object", "[1, 2]", "(the record): not a JSON object"},
        {"text cut short", text.substr(0, text.size() / 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            store->Add(c.text, "bench-9");
            ADD_FAILURE() << "stored";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.kind(), StoreError::Kind::Refused);
            EXPECT_EQ(std::string(error.what()).rfind(c.line, 0), 0u) << error.what();
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(CountRuns(*store), 0u);
    // And the good one is taken.
    EXPECT_EQ(store->Add(text, "bench-9"), Added::Stored);
}

TEST(RecordCheck, TakesASchemaOneRecordWithItsBenchAndTheDigestOfItsBytesAsId)
{
    Json one = MakeRecord();
    for (const char* key : {"id", "done", "station_name", "product", "limit_set"})
        one.erase(key);
    one["schema"] = 1;
    one["result"] = "fail";
    const std::string text = one.dump(2);
    const CheckedRecord record = CheckRecord(text, "bench-7");
    EXPECT_EQ(record.id, talvane_common::Sha256Hex(text));
    EXPECT_EQ(record.stationName, "bench-7");
    EXPECT_TRUE(record.done);  // a schema-1 fail counts as done
    EXPECT_FALSE(record.product);
    EXPECT_FALSE(record.hasLimitSet);
    EXPECT_EQ(record.entries.size(), 3u);
    try {
        CheckRecord(text, "");
        ADD_FAILURE() << "taken without a bench";
    } catch (const StoreError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("station_name:", 0), 0u) << error.what();
    }
}

TEST(SqliteStore, StoresEachRecordOnceByItsIdAndHandsRunsBeforeTheirEntries)
{
    TempFolder folder;
    const auto store = Store::Open(folder.Path("station.db"));
    RunShape shape;
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i) {
        shape.stationName = i % 2 ? "bench-2" : "bench-1";
        shape.serial = "SN" + std::to_string(i);
        shape.timestamp = "2026-12-23T1" + std::to_string(i) + ":00:00Z";
        shape.base = 30.0 + i;
        const std::string text = MakeRecordText(shape);
        ids.push_back(Json::parse(text)["id"]);
        EXPECT_EQ(store->Add(text, "unused"), Added::Stored);
        EXPECT_EQ(store->Add(text, "unused"), Added::AlreadyThere);
    }
    Json one = MakeRecord();
    for (const char* key : {"id", "done", "station_name", "product", "limit_set"})
        one.erase(key);
    one["schema"] = 1;
    one["handset_serial"] = nullptr;
    EXPECT_EQ(store->Add(one.dump(), "bench-3"), Added::Stored);
    EXPECT_EQ(store->Add(one.dump(), "bench-4"), Added::AlreadyThere);  // same bytes, same id

    KeepingSink all;
    store->Scan({}, all);
    EXPECT_EQ(all.runs.size(), 7u);
    EXPECT_EQ(all.entries, 21u);
    EXPECT_EQ(all.values[ids[2]], (std::vector<double>{32.0, 32.25, 32.5}));
    EXPECT_EQ(all.names[ids[2]], (std::vector<std::string>{"tx_power_pcl_0", "tx_power_pcl_1", "tx_power_pcl_2"}));
    for (const auto& [key, run] : all.runs) {
        SCOPED_TRACE(run.id);
        if (run.stationName == "bench-3") {
            EXPECT_FALSE(run.hasSerial);
            EXPECT_FALSE(run.hasProduct);
        } else {
            EXPECT_TRUE(run.hasSerial);
            EXPECT_EQ(run.product, "GSM900 handset");
        }
    }

    struct Case {
        const char* what;
        Filter filter;
        std::size_t runs;
    };
    Filter byStation;
    byStation.stationName = "bench-2";
    Filter window;
    window.sinceUs = *ParseIsoTimeUs("2026-12-23T11:00:00Z");
    window.untilUs = *ParseIsoTimeUs("2026-12-23T13:00:00Z");
    Filter bySet;
    bySet.limitSetName = "demo";
    Filter byProduct;
    byProduct.product = "another";
    const Case cases[] = {{"a station", byStation, 3}, {"a window, its end left out", window, 2},
                          {"a limit set", bySet, 6}, {"a product not stored", byProduct, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepingSink sink;
        store->Scan(c.filter, sink);
        EXPECT_EQ(sink.runs.size(), c.runs);
        EXPECT_EQ(sink.entries, c.runs * 3);
    }
    ExpectRunsAlone(*store, 7);
}

TEST(SqliteStore, StoresQuotesSemicolonsAndSqlInTextsAsTheyAre)
{
    TempFolder folder;
    const auto store = Store::Open(folder.Path("station.db"));
    const std::vector<std::string> texts = {"O'Brien's bench", "bench\"; DROP TABLE runs; --",
                                            "'); DELETE FROM entries; --", "semi;colon", "back\\slash\ttab\nline",
                                            "Ünïcödé 测试台"};
    std::map<std::string, std::string> byId;
    for (const std::string& text : texts) {
        RunShape shape;
        shape.stationName = text;
        shape.serial = text;
        shape.product = text;
        Json record = MakeRecord(shape);
        record["results"][0]["name"] = text;
        store->Add(record.dump(), "unused");
        byId[record["id"]] = text;
    }
    KeepingSink sink;
    store->Scan({}, sink);
    ASSERT_EQ(sink.runs.size(), texts.size());
    for (const auto& [key, run] : sink.runs) {
        SCOPED_TRACE(byId[run.id]);
        EXPECT_EQ(run.stationName, byId[run.id]);
        EXPECT_EQ(run.serial, byId[run.id]);
        EXPECT_EQ(run.product, byId[run.id]);
        EXPECT_EQ(sink.names[run.id][0], byId[run.id]);
    }
    Filter one;
    one.stationName = "bench\"; DROP TABLE runs; --";
    EXPECT_EQ(CountRuns(*store, one), 1u);
}

// A store that holds one run, its file's bytes as they stand after it.
std::string OneRunStore(const std::string& path)
{
    {
        const auto store = Store::Open(path);
        store->Add(MakeRecordText(), "unused");
    }
    return Bytes(path);
}

void ExpectUnusable(const std::function<void()>& call, const std::string& part)
{
    try {
        call();
        ADD_FAILURE() << "no StoreError";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::Unusable);
        const std::string line = error.what();
        EXPECT_NE(line.find(part), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

TEST(SqliteStore, RefusesABadStoreInOneLineAndWritesNothing)
{
    TempFolder folder;
    const std::string record = MakeRecordText();
    mkdir(folder.Path("folder.db").c_str(), 0755);
    ASSERT_EQ(mkfifo(folder.Path("fifo.db").c_str(), 0644), 0);
    const std::string whole = OneRunStore(folder.Path("whole.db"));
    Write(folder.Path("header-cut.db"), whole.substr(0, 50));
    Write(folder.Path("half.db"), whole.substr(0, whole.size() / 2));
    Write(folder.Path("text.db"), "timestamp,value\n2026-12-23,33.1\n");
    {
        sqlite3* other = nullptr;
        sqlite3_open(folder.Path("other.db").c_str(), &other);
        sqlite3_exec(other, "CREATE TABLE parts(serial TEXT, bin INTEGER); INSERT INTO parts VALUES('A1', 3)", nullptr,
                     nullptr, nullptr);
        sqlite3_close(other);
    }
    OneRunStore(folder.Path("newer.db"));
    {
        sqlite3* newer = nullptr;
        sqlite3_open(folder.Path("newer.db").c_str(), &newer);
        sqlite3_exec(newer, "PRAGMA journal_mode=DELETE; INSERT INTO talvane_schema VALUES(99)", nullptr, nullptr, nullptr);
        sqlite3_close(newer);
    }
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {"folder.db", "is a folder"},
        {"fifo.db", "is not a regular file"},
        {"header-cut.db", "damaged"},
        {"half.db", "damaged"},
        {"text.db", "not a SQLite database"},
        {"other.db", "is a SQLite file of another program"},
        {"newer.db", "newer than this program's 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(c.name);
        struct stat status {};
        stat(path.c_str(), &status);
        const bool regular = S_ISREG(status.st_mode);
        const std::string before = regular ? Bytes(path) : std::string();
        ExpectUnusable(
            [&] {
                const auto store = Store::Open(path);
                store->Add(record, "unused");
                KeepingSink sink;
                store->Scan({}, sink);
            },
            c.line);
        if (regular) {
            EXPECT_TRUE(Bytes(path) == before) << "the file was written";
        }
    }
    // Read-only opening names a missing file and makes none.
    ExpectUnusable([&] { Store::Open(folder.Path("none.db"), Access::ReadOnly); }, "no such file");
    EXPECT_NE(access(folder.Path("none.db").c_str(), F_OK), 0);
}

TEST(SqliteStore, RefusesAFileThatIsReadOnlyForTheUserWithoutWritingIt)
{
    TempFolder folder;
    const std::string path = folder.Path("station.db");
    const std::string before = OneRunStore(path);
    chmod(path.c_str(), 0644);  // root's, read-only for everyone else
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string record = MakeRecordText();
    // Root ignores the mode: the child drops its privileges first.
    const int code = InChild([&] {
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            return 10;
        try {
            const auto store = Store::Open(path);
            store->Add(record, "unused");
            return 11;
        } catch (const StoreError& error) {
            const std::string line = error.what();
            return error.kind() == StoreError::Kind::Unusable && line.find("read-only for this user") != std::string::npos
                       ? 0
                       : 12;
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Bytes(path) == before) << "the file was written";
}

TEST(SqliteStore, OnAFullDiskKeepsEveryRecordWholeOrNotAtAll)
{
    TempFolder folder;
    const std::string path = folder.Path("station.db");
    OneRunStore(path);
    // The file may grow to 256 KiB only; a write past it fails (EFBIG) as on a
    // full disk, and the run being stored is rolled back whole.
    const int stored = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const auto store = Store::Open(path);
        rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        RunShape shape;
        shape.entries = 57;
        for (int i = 0; i < 250; ++i) {
            try {
                store->Add(MakeRecordText(shape), "unused");
            } catch (const StoreError& error) {
                const std::string line = error.what();
                if (line.find("the disk is full") == std::string::npos &&
                    line.find("input/output error") == std::string::npos) {
                    std::fprintf(stderr, "%s\n", line.c_str());
                    return 250;
                }
                return i;
            }
        }
        return 251;
    });
    ASSERT_GT(stored, 0);
    ASSERT_LT(stored, 250);
    const auto store = Store::Open(path);
    KeepingSink sink;
    store->Scan({}, sink);
    EXPECT_EQ(sink.runs.size(), std::size_t(stored) + 1);
    EXPECT_EQ(sink.entries, std::size_t(stored) * 57 + 3);
}

TEST(SqliteStore, MakesANewFileAsEightWritersOpenItAtOnce)
{
    TempFolder folder;
    const std::string path = folder.Path("line.db");
    std::vector<pid_t> children;
    for (int writer = 0; writer < 8; ++writer) {
        const pid_t child = fork();
        if (child == 0) {
            int code = 0;
            try {
                const auto store = Store::Open(path);
                RunShape shape;
                shape.stationName = "bench-" + std::to_string(writer);
                for (int i = 0; i < 40; ++i)
                    store->Add(MakeRecordText(shape), "unused");
            } catch (const std::exception& error) {
                std::fprintf(stderr, "writer %d: %s\n", writer, error.what());
                code = 1;
            }
            _exit(code);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto store = Store::Open(path);
    KeepingSink sink;
    store->Scan({}, sink);
    EXPECT_EQ(sink.runs.size(), 320u);
    EXPECT_EQ(sink.entries, 960u);
}

TEST(CApi, StoresRefusesAndNamesTheUnusableStoreWithItsStatus)
{
    TempFolder folder;
    const std::string store = folder.Path("station.db");
    char message[512];
    const std::string record = MakeRecordText();
    EXPECT_EQ(talvane_results_store(store.c_str(), nullptr, record.c_str(), nullptr, message, sizeof message),
              TALVANE_RESULTS_STORED);
    EXPECT_EQ(std::string(message), "stored in " + store);
    EXPECT_EQ(talvane_results_store(store.c_str(), nullptr, record.c_str(), nullptr, message, sizeof message),
              TALVANE_RESULTS_STORED);
    EXPECT_EQ(std::string(message), "already stored in " + store);
    EXPECT_EQ(talvane_results_store(store.c_str(), nullptr, "{\"schema\": 2}", nullptr, message, sizeof message),
              TALVANE_RESULTS_REFUSED);
    EXPECT_EQ(std::string(message), "id: missing");
    EXPECT_EQ(talvane_results_store(folder.Path().c_str(), nullptr, record.c_str(), nullptr, message, sizeof message),
              TALVANE_RESULTS_UNUSABLE);
    EXPECT_NE(std::string(message).find("is a folder"), std::string::npos) << message;
    // A message cut to its buffer, with its NUL.
    char small[8];
    EXPECT_EQ(talvane_results_store(store.c_str(), nullptr, "{}", nullptr, small, sizeof small), TALVANE_RESULTS_REFUSED);
    EXPECT_EQ(std::string(small), "schema:");

    char id[37];
    EXPECT_EQ(talvane_results_new_id(id, sizeof id), 0);
    EXPECT_EQ(std::string(id).size(), 36u);
    EXPECT_EQ(talvane_results_new_id(id, 36), 2);
    char hex[65];
    EXPECT_EQ(talvane_results_sha256("abc", 3, hex, sizeof hex), 0);
    EXPECT_EQ(std::string(hex), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(talvane_results_sha256("abc", 3, hex, 64), 1);
}

}  // namespace

namespace {

TEST(ServerUrl, IsPrintedWithoutAPasswordAndRefusedWithOne)
{
    struct Case {
        const char* url;
        const char* printed;   // PrintableWhere
        const char* refusal;   // the start of Store::Open's line for a URL it refuses before connecting, or ""
    };
    const Case cases[] = {
        {"postgresql://line@db.example:5433/talvane", "postgresql://line@db.example:5433/talvane", ""},
        {"postgres://line@db.example/talvane", "postgresql://line@db.example:5432/talvane", ""},
        {"postgresql://line@[fd00::7]:5432/talvane", "postgresql://line@[fd00::7]:5432/talvane", ""},
        {"postgresql://line:hunter2@db.example/talvane", "(a postgresql:// URL this program refuses)",
         "the store's URL holds a password"},
        {"postgresql://db.example/talvane", "(a postgresql:// URL this program refuses)", "the store's URL names no user"},
        {"postgresql://line@db.example:99999/talvane", "(a postgresql:// URL this program refuses)",
         "the store's URL has no port"},
        {"postgresql://line@db.example:0/talvane", "(a postgresql:// URL this program refuses)",
         "the store's URL has no port"},
        {"postgresql://line@db.example:5x/talvane", "(a postgresql:// URL this program refuses)",
         "the store's URL has no port"},
        {"postgresql://line@db.example", "(a postgresql:// URL this program refuses)",
         "the store's URL names no database"},
        {"postgresql://line@a,b/talvane", "(a postgresql:// URL this program refuses)",
         "the store's URL names more than one host"},
        {"postgresql://line@db.example/talvane?sslmode=disable", "(a postgresql:// URL this program refuses)",
         "the store's URL takes no options"},
        {"station.db", "station.db", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(talvane_results::PrintableWhere(c.url), c.printed);
        if (*c.refusal) {
            try {
                talvane_results::Store::Open(c.url);
                ADD_FAILURE() << "opened";
            } catch (const talvane_results::StoreError& error) {
                EXPECT_EQ(std::string(error.what()).rfind(c.refusal, 0), 0u) << error.what();
                EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos);
            }
        }
    }
}

}  // namespace
