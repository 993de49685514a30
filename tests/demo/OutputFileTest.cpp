// The outputs of a run (OutputFile.h): a regular file written beside itself
// and renamed at the end, the earlier file left whole until then and after a
// run given up; a FIFO opened once, without waiting, and held to the end; a
// reader that leaves or takes nothing fails the write, never the program.
// What these take in real time is the demo's test (tests/outputs).

#include <common/OutputFile.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#if defined(_WIN32)
#include <direct.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using talvane_common::OutputFile;
using talvane_common::WriteStop;

// The lambda behind the static runs once per process, so the folder is made on first use, relative
// to the working directory. The result of the mkdir is not looked at: a folder left by an earlier
// run is used again with its files still in it, which is why the tests put or remove their own
// files first. The name returned ends in '/', ready for a file name to be added.
std::string Folder()
{
    static const std::string folder = [] {
        const std::string name = "output-file-test-folder";
#if defined(_WIN32)
        _mkdir(name.c_str());
#else
        mkdir(name.c_str(), 0777);
#endif
        return name + "/";
    }();
    return folder;
}

// A file that cannot be opened reads as "", the same as an empty one; where the difference
// matters, There() tells them apart.
std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next line runs. What the file held before is cut.
void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool There(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// The '/' is kept, to compare equal with Folder(). A path with no '/' gives "", as npos + 1 wraps
// to 0.
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

TEST(OutputFile, ARegularFileIsWrittenBesideItselfAndRenamedOverItsNameAtTheEnd)
{
    const std::string path = Folder() + "record.json";
    Put(path, "earlier record");
    OutputFile output;
    std::string why;
    ASSERT_TRUE(output.Open(path, why)) << why;
    EXPECT_EQ(output.Path(), path);
    EXPECT_NE(output.WritingPath(), path);
    EXPECT_EQ(FolderOf(output.WritingPath()), Folder()) << "beside it, so that the rename stays in one folder";
    EXPECT_TRUE(There(output.WritingPath()));
    ASSERT_TRUE(output.Write("new ", why)) << why;
    ASSERT_TRUE(output.Write("record", why)) << why;
    EXPECT_EQ(Read(path), "earlier record") << "never cut before the new one is whole";
    ASSERT_TRUE(output.Finish(why)) << why;
    EXPECT_EQ(Read(path), "new record");
    EXPECT_FALSE(There(output.WritingPath()));
    EXPECT_FALSE(output.IsOpen());
}

TEST(OutputFile, AnOutputGivenUpLeavesTheEarlierFileAndNoFileBesideIt)
{
    // With an earlier file the name must still hold it afterwards; without one the name must still
    // be absent, so giving up may not leave even an empty file there.
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "an earlier file" : "no earlier file");
        const std::string path = Folder() + "given-up.json";
        std::remove(path.c_str());
        if (earlier)
            Put(path, "earlier");
        // Copied out of the block because the output is destroyed before the name is checked; its
        // destructor is what gives the file up.
        std::string beside;
        {
            OutputFile output;
            std::string why;
            ASSERT_TRUE(output.Open(path, why)) << why;
            beside = output.WritingPath();
            ASSERT_TRUE(output.Write("half a record", why)) << why;
        }  // not finished: given up
        EXPECT_FALSE(There(beside));
        EXPECT_EQ(There(path), earlier);
        if (earlier) {
            EXPECT_EQ(Read(path), "earlier");
        }
    }
}

TEST(OutputFile, APathThatCannotBeWrittenIsRefusedWithItsReason)
{
    // "another" picks OpenForAnother over Open; "reason" is only a part of the message, since the
    // rest may hold the system's own words.
    struct Case {
        std::string path;
        bool another;
        std::string reason;
    };
    const Case cases[] = {
        {Folder() + "no-such-folder/r.json", false, "cannot be made: "},
        {Folder(), false, "it is a folder"},
        {"", false, "of no name"},
#if !defined(_WIN32)
        {"/dev/null", true, "not a regular file"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OutputFile output;
        std::string why;
        EXPECT_FALSE(c.another ? output.OpenForAnother(c.path, why) : output.Open(c.path, why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_FALSE(output.IsOpen());
        // An output that did not open still takes both calls and answers false, so a caller need
        // not ask IsOpen() first.
        EXPECT_FALSE(output.Write("x", why));
        EXPECT_FALSE(output.Finish(why));
    }
}

TEST(OutputFile, AFileForAnotherWriterIsMadeEmptyBesideItsNameAndRenamedAtTheEnd)
{
    const std::string path = Folder() + "recording.trace";
    Put(path, "earlier recording\n");
    OutputFile output;
    std::string why;
    ASSERT_TRUE(output.OpenForAnother(path, why)) << why;
    EXPECT_EQ(Read(output.WritingPath()), "");
    Put(output.WritingPath(), "new recording\n");  // the other writer
#if defined(_WIN32)
    EXPECT_EQ(output.WritingPath(), path) << "written in place: a file held open is not renamed there";
#else
    EXPECT_EQ(Read(path), "earlier recording\n");
#endif
    ASSERT_TRUE(output.Finish(why)) << why;
    EXPECT_EQ(Read(path), "new recording\n");
}

#if !defined(_WIN32)
TEST(OutputFile, TheFileReplacedKeepsItsPermissionsAndASymbolicLinkStaysOne)
{
    const std::string target = Folder() + "target.json";
    const std::string link = Folder() + "link.json";
    Put(target, "earlier");
    // Set by chmod, as the mode a new file gets depends on the umask. 0640 differs from the common
    // default of 0644, so a replacement made with default permissions would show.
    chmod(target.c_str(), 0640);
    std::remove(link.c_str());
    // A relative link target is resolved from the link's own folder, so it is named without
    // Folder().
    ASSERT_EQ(symlink("target.json", link.c_str()), 0);
    OutputFile output;
    std::string why;
    ASSERT_TRUE(output.Open(link, why)) << why;
    ASSERT_TRUE(output.Write("new", why)) << why;
    ASSERT_TRUE(output.Finish(why)) << why;
    struct stat status {};
    // lstat looks at the link itself, where stat would follow it to the target and report a
    // regular file even with the link intact.
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(Read(target), "new");
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with the set-id and
    // sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// The old name is removed first because mkfifo fails on one that exists. The check is an EXPECT
// since an ASSERT cannot be used in a function that returns a value.
std::string MakeFifo(const char* name)
{
    const std::string path = Folder() + name;
    std::remove(path.c_str());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    return path;
}

TEST(OutputFile, AFifoThatNoProgramReadsIsRefusedAtOnceAndOneForAnotherWriterAlways)
{
    const std::string fifo = MakeFifo("unread.fifo");
    OutputFile output;
    std::string why;
    EXPECT_FALSE(output.Open(fifo, why));  // a wait here would hang the test
    EXPECT_NE(why.find("no program reads it"), std::string::npos) << why;
    // A non-blocking open for reading succeeds with no writer there. With a reader present, the
    // refusal below can only come from the kind of file.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(output.OpenForAnother(fifo, why)) << "a recording is a regular file";
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
    close(reader);
}

TEST(OutputFile, AFifoIsOpenedOnceAtTheTryAndHeldOpenToTheEnd)
{
    const std::string fifo = MakeFifo("read.fifo");
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile output;
    std::string why;
    ASSERT_TRUE(output.Open(fifo, why)) << why;
    EXPECT_EQ(output.WritingPath(), fifo);
    char buffer[64];
    // Between the try and the write the reader sees no end of the file.
    errno = 0;
    // A non-blocking read of an empty FIFO gives -1 with EAGAIN while a writer holds it open, and
    // 0 once none does; this tells "held open" from "closed" here and below.
    EXPECT_EQ(read(reader, buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EAGAIN);
    ASSERT_TRUE(output.Write("{\"result\": \"pass\"}\n", why)) << why;
    // The 18 characters of the JSON and its line end, taken in one read.
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 19);
    errno = 0;
    EXPECT_EQ(read(reader, buffer, sizeof buffer), -1) << "still held open";
    ASSERT_TRUE(output.Finish(why)) << why;
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 0) << "the end of the file once finished";
    close(reader);
}

TEST(OutputFile, AReaderThatLeavesFailsTheWriteAndNotTheProgram)
{
    const std::string fifo = MakeFifo("left.fifo");
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile output;
    std::string why;
    ASSERT_TRUE(output.Open(fifo, why)) << why;
    close(reader);
    EXPECT_FALSE(output.Write("a record", why));  // SIGPIPE would end the test here
    EXPECT_NE(why.find("its reader has left"), std::string::npos) << why;
    EXPECT_FALSE(output.Finish(why));
}

// Stop() is a plain function with nothing captured, so its answer lives at namespace scope and the
// test that sets it must also clear it.
bool g_stop = false;
bool Stop() { return g_stop; }

TEST(OutputFile, AReaderThatTakesNothingHoldsTheWriteOnlyUntilTheStop)
{
    const std::string fifo = MakeFifo("full.fifo");
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Declared before the output, so that it is destroyed after it: Open is given its address and
    // the later Write still obeys it.
    WriteStop stop(&Stop);
    OutputFile output;
    std::string why;
    ASSERT_TRUE(output.Open(fifo, why, &stop)) << why;
    g_stop = true;  // asked before the write: it waits the grace, then gives up
    // 1 << 20 is 1,048,576 bytes, far more than a FIFO holds by default (65,536 on Linux). As the
    // reader never reads, the write cannot complete and has to wait.
    EXPECT_FALSE(output.Write(std::string(1 << 20, 'x'), why));
    EXPECT_NE(why.find("its reader took no more before the stop"), std::string::npos) << why;
    EXPECT_TRUE(stop.Over());
    g_stop = false;
    close(reader);
}
#endif

}  // namespace
