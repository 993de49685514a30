// The store on the line's PostgreSQL server (a throw-away one that
// support/pg_server.py starts for this program) beside the SQLite store:
// the same behaviour on both engines, the server's own refusals (another
// program's database, a newer store, a password in the URL, the password
// file), and the station's queue: the server stopped in the middle of a run
// of records and started again, a crash between the server's commit and the
// queue's mark, a server that never answers, eight writers at once.

#include "RecordMaker.h"
#include "StoreSupport.h"

#include <results/Deliver.h>
#include <results/Store.h>
#include <results/Time.h>

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

using namespace talvane_results;
using namespace talvane_results_test;
using Json = nlohmann::json;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        throw std::runtime_error(std::string(name) + " is not set: run this program under tests/support/pg_server.py");
    return value;
}

// SQL as the server's administrator, for a test's set-up only.
std::string Admin(const std::string& sql, const std::string& database = "postgres")
{
    const std::string conninfo = "host=127.0.0.1 port=" + Env("TALVANE_TEST_PG_PORT") + " user=postgres dbname=" + database;
    PGconn* conn = PQconnectdb(conninfo.c_str());
    std::string out;
    if (PQstatus(conn) != CONNECTION_OK) {
        ADD_FAILURE() << PQerrorMessage(conn);
    } else {
        PGresult* result = PQexec(conn, sql.c_str());
        const auto status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
        else if (status == PGRES_TUPLES_OK && PQntuples(result) > 0)
            out = PQgetvalue(result, 0, 0);
        PQclear(result);
    }
    PQfinish(conn);
    return out;
}

// A fresh database of the role talvane, its URL.
std::string FreshDatabase()
{
    static int count = 0;
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++count);
    Admin("CREATE DATABASE " + name + " OWNER talvane");
    return "postgresql://talvane@127.0.0.1:" + Env("TALVANE_TEST_PG_PORT") + "/" + name;
}

void Control(const char* action)
{
    // "python3 pg_server.py control": split on its spaces, no shell.
    std::vector<std::string> words;
    std::string command = Env("TALVANE_TEST_PG_CONTROL");
    for (std::size_t at = 0; at < command.size();) {
        const std::size_t space = command.find(' ', at);
        words.push_back(command.substr(at, space - at));
        at = space == std::string::npos ? command.size() : space + 1;
    }
    words.push_back(action);
    const int code = InChild([&] {
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        return 127;
    });
    ASSERT_EQ(code, 0) << "pg_server.py control " << action;
}

std::size_t Runs(const std::string& where, std::size_t* entries = nullptr)
{
    const auto store = Store::Open(where, Access::ReadOnly);
    KeepingSink sink;
    store->Scan({}, sink);
    if (entries)
        *entries = sink.entries;
    return sink.runs.size();
}

// A results store file (not a queue) with one run.
void OneStoreFile(const std::string& path)
{
    Store::Open(path)->Add(MakeRecordText(), "unused");
}

// Each engine: its store's where, fresh for each test.
class BothEngines : public ::testing::TestWithParam<const char*> {
protected:
    std::string Where()
    {
        if (std::string(GetParam()) == "sqlite")
            return m_folder.Path("station.db");
        return FreshDatabase();
    }
    TempFolder m_folder;
};

TEST_P(BothEngines, StoresEachRecordOnceAndScansItsRunsAndEntries)
{
    const std::string where = Where();
    const auto store = Store::Open(where);
    RunShape shape;
    shape.entries = 57;
    std::vector<std::string> texts;
    for (int i = 0; i < 5; ++i) {
        shape.stationName = "bench-" + std::to_string(i % 2);
        shape.timestamp = "2026-12-23T1" + std::to_string(i) + ":00:00.25+01:00";
        shape.base = 20.0 + i / 8.0;
        texts.push_back(MakeRecordText(shape));
        EXPECT_EQ(store->Add(texts.back(), "unused"), Added::Stored);
    }
    for (const std::string& text : texts)
        EXPECT_EQ(store->Add(text, "unused"), Added::AlreadyThere);
    KeepingSink sink;
    store->Scan({}, sink);
    EXPECT_EQ(sink.runs.size(), 5u);
    EXPECT_EQ(sink.entries, 5u * 57);
    const std::string id = Json::parse(texts[3])["id"];
    ASSERT_EQ(sink.values[id].size(), 57u);
    EXPECT_EQ(sink.values[id][0], 20.375);
    EXPECT_EQ(sink.values[id][56], 20.375 + 56 * 0.25);
    for (const auto& [key, run] : sink.runs) {
        if (run.id == id) {
            EXPECT_EQ(run.timeUs, *ParseIsoTimeUs("2026-12-23T12:00:00.25Z"));
        }
    }
    Filter filter;
    filter.stationName = "bench-1";
    filter.sinceUs = *ParseIsoTimeUs("2026-12-23T10:00:00Z");
    KeepingSink some;
    store->Scan(filter, some);
    EXPECT_EQ(some.runs.size(), 2u);
    EXPECT_EQ(some.entries, 2u * 57);
    // The runs alone (a yield's scan), and the same store scanned whole after.
    ExpectRunsAlone(*store, 5);
    KeepingSink again;
    store->Scan({}, again);
    EXPECT_EQ(again.entries, 5u * 57);
}

TEST_P(BothEngines, StoresQuotesSemicolonsAndSqlAsTheyAre)
{
    const std::string where = Where();
    const auto store = Store::Open(where);
    const std::vector<std::string> texts = {"O'Brien's bench", "x'); DROP TABLE runs; --", "a\\b\tc\nd", "$1 $$ %s",
                                            "Ünïcödé"};
    for (const std::string& text : texts) {
        RunShape shape;
        shape.stationName = text;
        shape.serial = text;
        Json record = MakeRecord(shape);
        record["results"][0]["name"] = text;
        record["results"][1]["error"] = text;
        store->Add(record.dump(), "unused");
    }
    KeepingSink sink;
    store->Scan({}, sink);
    std::set<std::string> stations, names;
    for (const auto& [key, run] : sink.runs) {
        stations.insert(run.stationName);
        EXPECT_EQ(run.serial, run.stationName);
        names.insert(sink.names[run.id][0]);
    }
    EXPECT_EQ(stations, std::set<std::string>(texts.begin(), texts.end()));
    EXPECT_EQ(names, stations);
}

TEST_P(BothEngines, CountsEveryRecordOfEightWritersAtOnce)
{
    const std::string where = Where();
    Store::Open(where);  // made once, as a line's server is set up before its stations
    std::vector<pid_t> children;
    for (int writer = 0; writer < 8; ++writer) {
        const pid_t child = fork();
        if (child == 0) {
            int code = 0;
            try {
                RunShape shape;
                shape.stationName = "bench-" + std::to_string(writer);
                shape.entries = 10;
                const std::string queue = m_folder.Path("queue-" + std::to_string(writer) + ".db");
                for (int i = 0; i < 25; ++i) {
                    const Delivery delivery = Deliver(where, queue, MakeRecordText(shape), "unused", 10000);
                    if (delivery.status != Delivery::Status::Stored || delivery.waiting != 0) {
                        std::fprintf(stderr, "writer %d: %s\n", writer, delivery.message.c_str());
                        code = 1;
                    }
                }
            } catch (const std::exception& error) {
                std::fprintf(stderr, "writer %d: %s\n", writer, error.what());
                code = 2;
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
    std::size_t entries = 0;
    EXPECT_EQ(Runs(where, &entries), 200u);
    EXPECT_EQ(entries, 2000u);
}

INSTANTIATE_TEST_SUITE_P(Engines, BothEngines, ::testing::Values("sqlite", "postgresql"));

void ExpectUnusable(const std::function<void()>& call, const std::string& part, const std::string& absent = {})
{
    try {
        call();
        ADD_FAILURE() << "no StoreError";
    } catch (const StoreError& error) {
        const std::string line = error.what();
        EXPECT_EQ(error.kind(), StoreError::Kind::Unusable);
        EXPECT_NE(line.find(part), std::string::npos) << line;
        if (!absent.empty()) {
            EXPECT_EQ(line.find(absent), std::string::npos) << line;
        }
    }
}

TEST(ServerStore, RefusesAnotherProgramsDatabaseAndANewerStoreWritingNothing)
{
    const std::string other = FreshDatabase();
    const std::string otherName = other.substr(other.rfind('/') + 1);
    Admin("CREATE TABLE parts(serial TEXT, bin INTEGER)", otherName);
    ExpectUnusable([&] { Store::Open(other); }, "is a database of another program");
    EXPECT_EQ(Admin("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'", otherName), "1");

    const std::string newer = FreshDatabase();
    Store::Open(newer)->Add(MakeRecordText(), "unused");
    const std::string newerName = newer.substr(newer.rfind('/') + 1);
    Admin("INSERT INTO talvane_schema VALUES(2)", newerName);
    ExpectUnusable([&] { Store::Open(newer)->Add(MakeRecordText(), "unused"); }, "newer than this program's 1");
    EXPECT_EQ(Admin("SELECT count(*) FROM runs", newerName), "1");

    ExpectUnusable([&] { Store::Open(FreshDatabase(), Access::ReadOnly); }, "holds no talvane results store yet");
}

TEST(ServerStore, TakesThePasswordFromThePasswordFileOnlyAndNeverPrintsIt)
{
    TempFolder folder;
    const std::string port = Env("TALVANE_TEST_PG_PORT");
    const std::string password = Bytes(Env("TALVANE_TEST_PG_PASSWORD_FILE")).substr(0, 32);
    const std::string url = Env("TALVANE_TEST_PG_PASSWORD_URL");
    // In the URL: refused before any connect, the password not repeated.
    const std::string withPassword = "postgresql://talvane_pw:" + password + "@127.0.0.1:" + port + "/talvane";
    ExpectUnusable([&] { Store::Open(withPassword); }, "~/.pgpass", password);
    const Delivery refused = Deliver(withPassword, folder.Path("queue.db"), MakeRecordText(), "unused");
    EXPECT_EQ(refused.status, Delivery::Status::Unusable);
    EXPECT_EQ(refused.message.find(password), std::string::npos);
    EXPECT_NE(access(folder.Path("queue.db").c_str(), F_OK), 0) << "queued with a password in its URL";
    EXPECT_EQ(PrintableWhere(withPassword).find(password), std::string::npos);

    // Without a password file the server refuses the role.
    const std::string passFile = folder.Path("pgpass");
    Write(passFile, "");
    chmod(passFile.c_str(), 0600);
    setenv("PGPASSFILE", passFile.c_str(), 1);
    ExpectUnusable([&] { Store::Open(url); }, "password");
    // With it the store opens, and its name carries no password.
    Write(passFile, "127.0.0.1:" + port + ":talvane:talvane_pw:" + password + "\n");
    {
        const auto store = Store::Open(url);
        EXPECT_EQ(store->Add(MakeRecordText(), "unused"), Added::Stored);
        EXPECT_EQ(store->Name(), url);
    }
    // The environment is no place for it either.
    setenv("PGPASSWORD", password.c_str(), 1);
    ExpectUnusable([&] { Store::Open(url); }, "unset PGPASSWORD", password);
    unsetenv("PGPASSWORD");
    unsetenv("PGPASSFILE");
}

// The server shut down, or killed (kill -9 of its postmaster, no shutdown),
// in the middle of a station's run of records.
class ServerAway : public ::testing::TestWithParam<const char*> {};

TEST_P(ServerAway, DeliversEveryRecordOnceWhenTheServerGoesInTheMiddleAndComesBack)
{
    TempFolder folder;
    const std::string where = FreshDatabase();
    const std::string queue = folder.Path("talvane-queue.db");
    std::vector<std::string> ids;
    const auto deliver = [&](std::int64_t waiting) {
        const std::string text = MakeRecordText();
        ids.push_back(Json::parse(text)["id"]);
        const auto start = std::chrono::steady_clock::now();
        const Delivery delivery = Deliver(where, queue, text, "unused", 1500);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(delivery.status, Delivery::Status::Stored) << delivery.message;
        EXPECT_EQ(delivery.waiting, waiting) << delivery.message;
        EXPECT_LT(took, std::chrono::seconds(2));
    };
    for (int i = 0; i < 5; ++i)
        deliver(0);
    Control(GetParam());
    for (int i = 1; i <= 5; ++i)
        deliver(i);
    const QueueStatus waiting = ReadQueueStatus(queue);
    EXPECT_EQ(waiting.waiting, 5);
    EXPECT_GT(waiting.oldestWaitingUs, 0);
    EXPECT_EQ(waiting.forwardedKept, 5);
    Control("start");
    deliver(0);  // the next run takes what waited along
    EXPECT_EQ(Runs(where), 11u);
    EXPECT_EQ(ReadQueueStatus(queue).waiting, 0);
    // Forwarded records leave the queue after --keep-days; 0 days: at once.
    Forward(where, queue, 5000, 0);
    EXPECT_EQ(ReadQueueStatus(queue).forwardedKept, 0);
}

INSTANTIATE_TEST_SUITE_P(StoppedOrKilled, ServerAway, ::testing::Values("stop", "kill"));

TEST(Queue, StoresARecordOnceWhenTheStationStopsBetweenTheServersCommitAndTheQueuesMark)
{
    TempFolder folder;
    const std::string where = FreshDatabase();
    const std::string queue = folder.Path("talvane-queue.db");
    SetForwardSeamForTests([] { throw std::runtime_error("the station stopped between the commit and the mark"); });
    EXPECT_THROW(Deliver(where, queue, MakeRecordText(), "unused", 5000), std::runtime_error);
    SetForwardSeamForTests({});
    EXPECT_EQ(Runs(where), 1u);                       // the server committed it
    EXPECT_EQ(ReadQueueStatus(queue).waiting, 1);     // the queue did not mark it
    const Forwarding again = Forward(where, queue, 5000);
    EXPECT_TRUE(again.reached) << again.message;
    EXPECT_EQ(again.forwarded, 1);
    EXPECT_EQ(again.waiting, 0);
    EXPECT_EQ(Runs(where), 1u);                       // sent twice, stored once
}

TEST(Queue, GivesUpOnAServerThatNeverAnswersWithinItsBudget)
{
    TempFolder folder;
    // A port that takes connections into its backlog and never answers them.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 16), 0);
    socklen_t size = sizeof address;
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string where = "postgresql://talvane@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/talvane";
    const std::string queue = folder.Path("talvane-queue.db");
    for (std::int64_t waiting = 1; waiting <= 2; ++waiting) {
        SCOPED_TRACE(waiting);
        const auto start = std::chrono::steady_clock::now();
        const Delivery delivery = Deliver(where, queue, MakeRecordText(), "unused", 1500);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(delivery.status, Delivery::Status::Stored);
        EXPECT_EQ(delivery.waiting, waiting);
        EXPECT_NE(delivery.message.find("did not answer within the time given"), std::string::npos) << delivery.message;
        EXPECT_GE(took, std::chrono::milliseconds(1400));
        EXPECT_LT(took, std::chrono::seconds(2));
    }
    close(silent);
}

}  // namespace

namespace {

TEST(Queue, RefusesABadQueueFileInOneLineAndSendsNothing)
{
    TempFolder folder;
    const std::string where = FreshDatabase();
    Store::Open(where);  // the line's server, set up
    mkdir(folder.Path("folder.db").c_str(), 0755);
    ASSERT_EQ(mkfifo(folder.Path("fifo.db").c_str(), 0644), 0);
    OneStoreFile(folder.Path("store.db"));
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {"folder.db", "is a folder"},
        {"fifo.db", "is not a regular file"},
        {"store.db", "is a SQLite file of another program, not a talvane queue"},
        {"missing/queue.db", "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Delivery delivery = Deliver(where, folder.Path(c.name), MakeRecordText(), "unused", 1500);
        EXPECT_EQ(delivery.status, Delivery::Status::Unusable);
        EXPECT_NE(delivery.message.find(c.line), std::string::npos) << delivery.message;
        EXPECT_EQ(delivery.message.find('\n'), std::string::npos) << delivery.message;
    }
    EXPECT_EQ(Runs(where), 0u);
}

}  // namespace

namespace {

// The first name server of the system's resolver (its default where none is named).
std::string NameServer()
{
    std::ifstream conf("/etc/resolv.conf");
    std::string word;
    while (conf >> word) {
        if (word == "nameserver" && conf >> word)
            return word;
    }
    return "127.0.0.1";
}

TEST(Queue, GivesUpOnANameThatTheResolverNeverAnswersWithinItsBudget)
{
    // In this test's own network: the resolver's name server is an address of
    // its loopback, where a socket takes the questions and never answers.
    const std::string server = NameServer();
    ASSERT_NE(server.find('.'), std::string::npos) << "an IPv4 name server: " << server;
    std::vector<std::string> command = {"ip", "addr", "add", server + "/32", "dev", "lo"};
    InChild([&] {
        std::vector<char*> argv;
        for (std::string& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp("ip", argv.data());
        return 127;
    });  // fails harmlessly where the address is one of lo's already
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    ASSERT_EQ(inet_pton(AF_INET, server.c_str(), &address.sin_addr), 1);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);

    TempFolder folder;
    const auto start = std::chrono::steady_clock::now();
    const Delivery delivery = Deliver("postgresql://talvane@line-server.example:5432/talvane",
                                      folder.Path("talvane-queue.db"), MakeRecordText(), "unused", 1500);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(delivery.status, Delivery::Status::Stored);
    EXPECT_EQ(delivery.waiting, 1);
    EXPECT_NE(delivery.message.find("its name was not found within the time given"), std::string::npos)
        << delivery.message;
    EXPECT_GE(took, std::chrono::milliseconds(1400));
    EXPECT_LT(took, std::chrono::seconds(2));
    close(silent);
}

}  // namespace
