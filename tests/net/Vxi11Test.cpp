// VXI-11 from the wire up: XDR and record marking with their bounds, the RPC
// headers and their authentication, the server's answers over a fake device
// (links, locks and the line of their waiters, messages with END, reads in
// parts, term char, status byte, clear, abort, the port mapper and each RPC
// error), the server on 127.0.0.1 against peers that misbehave or crowd it
// while a good client keeps its answers (the idle time on a clock the test
// moves), the RPC client against late replies, and the LAN face's link
// against a gateway that is silent, refuses, closes mid-reply, answers with a
// VXI-11 error or sends a record that never ends. The waits are real
// (sockets), the failing ones short; the one time asserted is the server's
// stop within 100 ms, where TALVANE_REAL_TIME_BOUNDS is 1 (not under valgrind).

#include <tests/support/FakeGateway.h>

#include <net/OncRpc.h>
#include <net/Resolver.h>
#include <net/RpcClient.h>
#include <net/Socket.h>
#include <net/Vxi11.h>
#include <net/Vxi11Link.h>
#include <net/Vxi11Server.h>
#include <net/Vxi11Service.h>
#include <net/Xdr.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace talvane_net;
using namespace talvane_net::vxi11;
using talvane_test::FakeDevice;
using talvane_test::FakeGateway;
using talvane_test::GatewayMode;

// The tests build wire bytes and expected bytes with the same XdrWriter that the code under test
// uses, four bytes a word: Words({8}) is 00 00 00 08. An error in U32 could therefore cancel out
// on both sides, which is why the first Xdr test compares against literal bytes instead.
std::string Words(std::initializer_list<std::uint32_t> words)
{
    XdrWriter writer;
    for (std::uint32_t word : words)
        writer.U32(word);
    return writer.Take();
}

// A record-marking header is one word: the top bit marks the record's last fragment and the other
// 31 bits give its length. Header(0x80000003u) announces a last fragment of 3 bytes, Header(2) one
// of 2 bytes with more to follow.
std::string Header(std::uint32_t word) { return Words({word}); }

// --- XDR -----------------------------------------------------------------------

TEST(Xdr, WritesWordsBigEndianAndPadsOpaqueDataToAWholeWord)
{
    // The expected strings carry an explicit length because they hold NUL bytes, at which a plain
    // literal would be cut. Their escapes are octal, so they end before the letters; a hex escape
    // would swallow a, b, c, d and e as further digits. "abcde" takes 4 bytes of length, 5 of data
    // and 3 of padding, 12 in all.
    struct Case {
        std::string opaque;
        std::string expected;
    } cases[] = {
        {"", std::string("\0\0\0\0", 4)},
        {"a", std::string("\0\0\0\1a\0\0\0", 8)},
        {"abcd", std::string("\0\0\0\4abcd", 8)},
        {"abcde", std::string("\0\0\0\5abcde\0\0\0", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opaque);
        XdrWriter writer;
        writer.Opaque(c.opaque);
        EXPECT_EQ(writer.Bytes(), c.expected);
        // Reading back with a limit of 16 shows that the reader skips the padding too: after "a",
        // Finished holds only if the three zero bytes behind it were consumed as well.
        XdrReader reader(writer.Bytes());
        std::string read;
        EXPECT_TRUE(reader.Opaque(read, 16));
        EXPECT_EQ(read, c.opaque);
        EXPECT_TRUE(reader.Finished());
    }
    XdrWriter writer;
    // Two words side by side prove the byte order and the sign: 0x0607AF fills up to 00 06 07 AF,
    // and -2 goes out in two's complement as FF FF FF FE.
    writer.U32(0x0607AF);
    writer.I32(-2);
    EXPECT_EQ(writer.Bytes(), std::string("\x00\x06\x07\xAF\xFF\xFF\xFF\xFE", 8));
    XdrReader reader(writer.Bytes());
    std::uint32_t word = 0;
    std::int32_t number = 0;
    EXPECT_TRUE(reader.U32(word) && reader.I32(number));
    EXPECT_EQ(word, 0x0607AFu);
    EXPECT_EQ(number, -2);
}

TEST(Xdr, RefusesWhatDoesNotFitAndEveryReadAfterIt)
{
    // Each case breaks one rule of opaque data, read with a limit of 16. A length of 17 has 20
    // bytes behind it, so the limit alone can refuse it. 0xFFFFFFFF is the length whose rounding
    // up to whole words would wrap to 0 in 32 bits. "abcde" is there whole but lacks its 3 bytes
    // of padding.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a word cut short", std::string("\0\0\0", 3)},
        {"a length beyond the record", Words({8}) + "abcd"},
        {"a length over the most allowed", Words({17}) + std::string(20, 'x')},
        {"a length near 4 GiB", Words({0xFFFFFFFFu}) + "abcd"},
        {"padding missing", Words({5}) + "abcde"},
        {"no length at all", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XdrReader reader(c.bytes);
        std::string read;
        EXPECT_FALSE(reader.Opaque(read, 16));
        EXPECT_FALSE(reader.Ok());
        // The failure has to stick. In the case with length 8 the four bytes "abcd" are still
        // unread, and a reader that forgot its error could hand them out as a word that was never
        // sent as one.
        std::uint32_t word = 0;
        EXPECT_FALSE(reader.U32(word));
    }
    // An XDR boolean is a word of 0 or 1, so a 2 is refused rather than taken as true.
    const std::string two = Words({2});
    XdrReader twoIsNoBool(two);
    bool value = false;
    EXPECT_FALSE(twoIsNoBool.Bool(value));
}

// --- record marking --------------------------------------------------------------

TEST(RecordMarking, CutsTheStreamIntoRecordsOfOneOrMoreFragments)
{
    // The expected inRecord is true as soon as a part of a record has come, even if it is just two
    // of the four header bytes. The time limit for a record that never ends relies on this kind of
    // state. An empty last fragment ends the record without adding to it.
    struct Case {
        const char* what;
        std::string stream;
        std::vector<std::string> records;
        bool inRecord;
    } cases[] = {
        {"one fragment", Header(0x80000003u) + "abc", {"abc"}, false},
        {"two fragments", Header(2) + "ab" + Header(0x80000001u) + "c", {"abc"}, false},
        {"two records", Header(0x80000001u) + "a" + Header(0x80000002u) + "bc", {"a", "bc"}, false},
        {"an empty last fragment", Header(1) + "a" + Header(0x80000000u), {"a"}, false},
        {"a record under way", Header(0x80000001u) + "a" + Header(0x80000004u) + "bc", {"a"}, true},
        {"a header in part", Header(0x80000001u) + "a" + std::string("\x80\0", 2), {"a"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each stream is fed once whole and once byte by byte, since TCP may cut it anywhere, also
        // inside a header. The records and the final state must be the same both ways; std::min
        // trims the last piece to what is left.
        for (std::size_t piece : {c.stream.size(), std::size_t(1)}) {
            RecordReader reader;
            std::deque<std::string> records;
            for (std::size_t at = 0; at < c.stream.size(); at += piece)
                ASSERT_TRUE(reader.Feed(c.stream.data() + at, std::min(piece, c.stream.size() - at), records));
            EXPECT_EQ(std::vector<std::string>(records.begin(), records.end()), c.records);
            EXPECT_EQ(reader.InRecord(), c.inRecord);
        }
    }
}

TEST(RecordMarking, RefusesAFragmentOver1MiBAndARecordOverItsBoundAtTheHeader)
{
    // The first two streams consist of a header alone, so the refusal cannot depend on data
    // arriving. In the third, the fragments of 6 and 6 bytes fill the bound of 12 exactly, and the
    // next header, announcing one more byte, breaks it before that byte comes.
    struct Case {
        const char* what;
        std::string stream;
        std::size_t mostRecord;
    } cases[] = {
        {"a fragment of 1 MiB and one byte", Header(0x80000000u | (1024 * 1024 + 1)), kMostRecord},
        {"a fragment of 2 GiB", Header(0xFFFFFFFFu), kMostRecord},
        {"fragments past the record's bound", Header(6) + "abcdef" + Header(6) + "ghijkl" + Header(0x80000001u), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordReader reader(kMostFragment, c.mostRecord);
        std::deque<std::string> records;
        // A refused header leaves no way to tell where the next one starts, so the reader stays
        // broken: one more byte is refused too, and no partial record is handed out.
        EXPECT_FALSE(reader.Feed(c.stream.data(), c.stream.size(), records));
        EXPECT_TRUE(reader.Broken());
        EXPECT_TRUE(records.empty());
        EXPECT_FALSE(reader.Feed("x", 1, records));
    }
    RecordReader reader;
    std::deque<std::string> records;
    // The other side of the bound: 1024 * 1024 passes where one byte more was refused above. Again
    // the header alone is fed, because that is where the length is judged.
    const std::string most = Header(0x80000000u | (1024 * 1024));
    EXPECT_TRUE(reader.Feed(most.data(), most.size(), records)) << "exactly 1 MiB is taken";
}

// --- RPC headers -------------------------------------------------------------------

TEST(OncRpc, ACallAndTheRepliesToItDecodeAsEncoded)
{
    // Version and credentials are not compared here. The arguments are the part to watch, as they
    // are whatever follows the verifier and must come back byte for byte.
    RpcCall call;
    call.xid = 77;
    call.program = kCoreProgram;
    call.version = kVersion;
    call.procedure = kDeviceWrite;
    call.arguments = Words({1, 2});
    RpcCall decoded;
    ASSERT_TRUE(DecodeCall(EncodeCall(call), decoded));
    EXPECT_EQ(decoded.xid, 77u);
    EXPECT_EQ(decoded.program, kCoreProgram);
    EXPECT_EQ(decoded.procedure, static_cast<std::uint32_t>(kDeviceWrite));
    EXPECT_EQ(decoded.arguments, call.arguments);

    // In a denied reply status still reads Success, so code that uses a reply has to look at
    // accepted first. The low bound has two sources: the program version range of a mismatch (1 to
    // 1 here) and the RPC version of a version denial (2).
    struct Case {
        std::string record;
        bool accepted;
        AcceptStatus status;
        std::uint32_t low;
        std::string results;
    } cases[] = {
        {AcceptedReply(5, AcceptStatus::Success, Words({9})), true, AcceptStatus::Success, 0, Words({9})},
        {AcceptedReply(5, AcceptStatus::ProgramMismatch, "", 1, 1), true, AcceptStatus::ProgramMismatch, 1, ""},
        {AcceptedReply(5, AcceptStatus::GarbageArguments), true, AcceptStatus::GarbageArguments, 0, ""},
        {RpcVersionDenied(5), false, AcceptStatus::Success, 2, ""},
        {AuthDenied(5, AuthStatus::BadCredential), false, AcceptStatus::Success, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        RpcReply reply;
        ASSERT_TRUE(DecodeReply(c.record, reply));
        EXPECT_EQ(reply.xid, 5u);
        EXPECT_EQ(reply.accepted, c.accepted);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.low, c.low);
        EXPECT_EQ(reply.results, c.results);
    }
    // The denial is compared word by word: the xid 9, 1 for a reply, 1 for denied, 1 for an
    // authentication error, then the reason. Checking the bytes as well as the decoded value keeps
    // an encoder and a decoder that err alike from passing.
    for (AuthStatus why : {AuthStatus::BadCredential, AuthStatus::RejectedCredential, AuthStatus::BadVerifier,
                           AuthStatus::RejectedVerifier}) {
        SCOPED_TRACE(static_cast<int>(why));
        const std::string denial = AuthDenied(9, why);
        EXPECT_EQ(denial, Words({9, 1, 1, 1, static_cast<std::uint32_t>(why)}));
        RpcReply reply;
        ASSERT_TRUE(DecodeReply(denial, reply));
        EXPECT_FALSE(reply.accepted);
        EXPECT_EQ(reply.auth, why);
    }
    // A denial has two kinds, 0 for the RPC version and 1 for authentication. The first record
    // names kind 1 but lacks the reason, the second names a kind 2 that does not exist; both must
    // fail instead of decoding to default values.
    RpcReply reply;
    EXPECT_FALSE(DecodeReply(Words({9, 1, 1, 1}), reply)) << "an authentication error without its status";
    EXPECT_FALSE(DecodeReply(Words({9, 1, 1, 2}), reply)) << "a denial of no kind";
}

TEST(OncRpc, RefusesRecordsThatAreNoCall)
{
    // A call with empty credential and verifier has ten words: xid, type, RPC version, program,
    // version, procedure, then flavour and length twice. The cut records stop after four and after
    // six of them. The last one has all ten, so its message type of 2 is the sole reason to refuse
    // it.
    struct Case {
        const char* what;
        std::string record;
    } cases[] = {
        {"empty", ""},
        {"a reply", AcceptedReply(1, AcceptStatus::Success)},
        {"cut in the header", Words({1, 0, 2, kCoreProgram})},
        {"cut before the credential", Words({1, 0, 2, kCoreProgram, 1, 10})},
        {"a message type of 2", Words({1, 2, 2, kCoreProgram, 1, 10, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RpcCall call;
        EXPECT_FALSE(DecodeCall(c.record, call));
    }
}

// A call's header up to its credential: xid 6, RPC 2, the core program, create_link.
std::string CallHead() { return Words({6, 0, 2, kCoreProgram, kVersion, kCreateLink}); }
// A flavour word and an opaque body, as credential and verifier both have. The body is padded like
// other opaque data, so a length of 401 yields 4 + 4 + 404 bytes and what follows stays aligned to
// words.
std::string Auth(std::uint32_t flavour, std::size_t length)
{
    XdrWriter writer;
    writer.U32(flavour);
    writer.Opaque(std::string(length, 'u'));
    return writer.Take();
}

// One record and the verdict it must get. The decoder test and the service test below run through
// the same list, so that what the decoder finds and what the service answers cannot drift apart.
struct AuthCase {
    const char* what;
    std::string record;
    AuthStatus auth;
};

// AUTH_NONE (0) and AUTH_UNIX (1) up to 400 bytes are served; the arguments
// follow the verifier.
std::vector<AuthCase> AuthCases()
{
    // The bound of 400 bytes is tried on both sides, for credential and verifier. A body that is
    // too long or cut short is bad, whereas a well-formed body of an unserved flavour is rejected.
    // The credential is judged first: the cases with a faulty credential give a credential error
    // whatever stands behind it.
    const std::string arguments = Words({7});
    return {
        {"none and none", CallHead() + Auth(0, 0) + Auth(0, 0) + arguments, AuthStatus::Ok},
        {"a Unix credential", CallHead() + Auth(1, 20) + Auth(0, 0) + arguments, AuthStatus::Ok},
        {"a Unix credential of 400 bytes", CallHead() + Auth(1, 400) + Auth(0, 0) + arguments, AuthStatus::Ok},
        {"a Unix verifier of 400 bytes", CallHead() + Auth(1, 8) + Auth(1, 400) + arguments, AuthStatus::Ok},
        {"a credential of 401 bytes", CallHead() + Auth(1, 401) + Auth(0, 0) + arguments, AuthStatus::BadCredential},
        {"a credential cut short", CallHead() + Words({1, 40}) + "abcd", AuthStatus::BadCredential},
        {"a credential of 4 GiB", CallHead() + Words({0, 0xFFFFFFFFu}), AuthStatus::BadCredential},
        {"AUTH_SHORT", CallHead() + Auth(2, 8) + Auth(0, 0) + arguments, AuthStatus::RejectedCredential},
        {"AUTH_DES", CallHead() + Auth(3, 8) + Auth(0, 0) + arguments, AuthStatus::RejectedCredential},
        {"RPCSEC_GSS", CallHead() + Auth(6, 8) + Auth(0, 0) + arguments, AuthStatus::RejectedCredential},
        {"a verifier of 401 bytes", CallHead() + Auth(0, 0) + Auth(0, 401) + arguments, AuthStatus::BadVerifier},
        {"a DES verifier", CallHead() + Auth(1, 8) + Auth(3, 8) + arguments, AuthStatus::RejectedVerifier},
    };
}

TEST(OncRpc, ACallWithAnotherFlavourOrAnOverlongCredentialDecodesToBeRefused)
{
    for (const AuthCase& c : AuthCases()) {
        SCOPED_TRACE(c.what);
        RpcCall call;
        // Decoding succeeds even where authentication fails, because the server needs the xid to
        // send a denial that the client can match to its call. The arguments are then left empty,
        // so nothing of a refused call can be carried out by mistake.
        ASSERT_TRUE(DecodeCall(c.record, call));
        EXPECT_EQ(call.xid, 6u);
        EXPECT_EQ(call.auth, c.auth);
        EXPECT_EQ(call.arguments, c.auth == AuthStatus::Ok ? Words({7}) : std::string());
    }
    // Here the record ends after the credential. Unlike a credential cut short, which is answered
    // with an authentication error, a record without any verifier does not count as a call.
    RpcCall cutAfter;
    EXPECT_FALSE(DecodeCall(CallHead() + Auth(0, 0), cutAfter)) << "no verifier at all: no call";
}

TEST(Vxi11Messages, EachDecodesAsEncodedAndRefusesTrailingOrMissingBytes)
{
    // The messages are filled by position: for a write these are link, I/O time-out, lock
    // time-out, flags and data. A field moved in the struct would shift the values silently, so
    // such a change has to be followed through the braces in these tests.
    DeviceWriteParms write{3, 1000, 0, kEndFlag, "*IDN?"};
    DeviceWriteParms writeBack;
    ASSERT_TRUE(Decoded(Encoded(write), writeBack));
    EXPECT_EQ(writeBack.data, "*IDN?");
    EXPECT_EQ(writeBack.flags, kEndFlag);
    CreateLinkParms link{1, true, 50, "gpib0,4"};
    CreateLinkParms linkBack;
    ASSERT_TRUE(Decoded(Encoded(link), linkBack));
    EXPECT_EQ(linkBack.device, "gpib0,4");
    EXPECT_TRUE(linkBack.lockDevice);
    DeviceReadResp read{0, kReasonEnd, "ok\n"};
    DeviceReadResp readBack;
    ASSERT_TRUE(Decoded(Encoded(read), readBack));
    EXPECT_EQ(readBack.data, "ok\n");
    EXPECT_EQ(readBack.reason, kReasonEnd);

    EXPECT_FALSE(Decoded(Encoded(write) + Words({0}), writeBack)) << "a word too many";
    // The encoded write is 28 bytes: four words, the length 5 and "*IDN?" padded to 8. Cutting 4
    // bytes leaves "*IDN" behind a length of 5, so the data itself is short and not just its
    // padding.
    const std::string cut = Encoded(write);
    EXPECT_FALSE(Decoded(cut.substr(0, cut.size() - 4), writeBack)) << "cut short";
    // The encoder takes the overlong name as it is; the bound is kept where the bytes are decoded,
    // since a peer's encoder cannot be relied on to keep it.
    CreateLinkParms longName{1, false, 0, std::string(kMostDeviceName + 1, 'g')};
    EXPECT_FALSE(Decoded(Encoded(longName), linkBack)) << "a device name over the bound";
}

// --- the server's answers ------------------------------------------------------------

constexpr unsigned kClient = 1;

// Runs the service without sockets: each call is encoded, given to Answer as a record and its
// reply decoded, so the tests cover the wire format along with the behaviour. The connection is
// just a number here; a client that vanishes is played by calling Disconnected with it.
class Service : public testing::Test {
protected:
    // The ports are made up and nothing listens on them. They show up again in answers: 2048 as
    // the abort port of create_link, both of them from the port mapper.
    Service() : service(device, 4) { service.SetPorts(1024, 2048); }

    // Since a reply is returned, the checks in here are EXPECTs, as a gtest ASSERT needs a
    // function returning void. After a failure the caller therefore still gets a reply, possibly a
    // default one, and its own checks go on with that.
    RpcReply Call(std::uint32_t procedure, const std::string& arguments, unsigned connection = kClient,
                  Vxi11Channel channel = Vxi11Channel::Core)
    {
        const ChannelProgram program = ProgramOf(channel);
        RpcCall call;
        call.xid = ++xid;  // a call of its own, also from another thread
        call.program = program.program;
        call.version = program.version;
        call.procedure = procedure;
        call.arguments = arguments;
        RpcReply reply;
        EXPECT_TRUE(DecodeReply(service.Answer(channel, connection, EncodeCall(call)), reply));
        EXPECT_EQ(reply.xid, call.xid);
        return reply;
    }

    // For calls that must succeed at the RPC level. A VXI-11 error such as kDeviceLocked travels
    // inside the results of a successful reply, so the caller finds it in the returned value's
    // error and not in the RPC status.
    template <typename T>
    T Results(std::uint32_t procedure, const std::string& arguments, unsigned connection = kClient,
              Vxi11Channel channel = Vxi11Channel::Core)
    {
        const RpcReply reply = Call(procedure, arguments, connection, channel);
        T value;
        EXPECT_EQ(reply.status, AcceptStatus::Success);
        EXPECT_TRUE(Decoded(reply.results, value));
        return value;
    }

    // The lock time-out is 0, so asking for the lock at creation fails at once when another link
    // holds it, instead of making the test wait.
    CreateLinkResp Link(const std::string& device, unsigned connection = kClient, bool lock = false)
    {
        return Results<CreateLinkResp>(kCreateLink, Encoded(CreateLinkParms{7, lock, 0, device}), connection);
    }

    // By default the write carries END, so the data is a whole message. The lock time-out is 0
    // here too: adding kWaitLock to the flags lets the call wait, but for 0 ms.
    DeviceWriteResp Write(std::int32_t lid, const std::string& data, std::int32_t flags = kEndFlag)
    {
        return Results<DeviceWriteResp>(kDeviceWrite, Encoded(DeviceWriteParms{lid, 1000, 0, flags, data}));
    }

    // With the default I/O time-out of 0 a read without a reply returns kIoTimeout at once. The
    // cast through unsigned char keeps a term char above 0x7F from turning negative.
    DeviceReadResp Read(std::int32_t lid, std::uint32_t size, std::uint32_t ioTimeout = 0, std::int32_t flags = 0,
                        char termChar = 0)
    {
        return Results<DeviceReadResp>(kDeviceRead,
                                       Encoded(DeviceReadParms{lid, size, ioTimeout, 0, flags,
                                                               static_cast<unsigned char>(termChar)}));
    }

    // Program and version belong together and depend on the channel: the core and abort programs
    // share kVersion, the port mapper has its own. Sending a call with the wrong pair would test
    // the mismatch answers instead of the procedure.
    struct ChannelProgram {
        std::uint32_t program;
        std::uint32_t version;
    };
    static ChannelProgram ProgramOf(Vxi11Channel channel)
    {
        return channel == Vxi11Channel::Core    ? ChannelProgram{kCoreProgram, kVersion}
               : channel == Vxi11Channel::Abort ? ChannelProgram{kAbortProgram, kVersion}
                                                : ChannelProgram{kPortMapperProgram, kPortMapperVersion};
    }

    // Declared before the service, which is built from it, so the device exists first and is
    // destroyed last. The order of these two lines must stay.
    FakeDevice device;
    Vxi11Service service;
    // Atomic because the lock and abort tests make calls from several threads at once, and each
    // call needs an xid that its reply can be checked against.
    std::atomic<std::uint32_t> xid{0};
};

TEST_F(Service, LinksTheInstrumentAndTheDevicesThatAnswerAndRefusesOtherNames)
{
    // Two errors are told apart. A well-formed address at which nothing answers, such as gpib0,5,
    // is not accessible; a name that cannot be parsed, another interface or a number over 30 is an
    // invalid address. Case does not matter in the name, and a secondary address is accepted
    // behind a served primary one.
    struct Case {
        const char* device;
        std::int32_t error;
    } cases[] = {
        {"inst0", kNoError},
        {"gpib0,4", kNoError},
        {"GPIB0,4", kNoError},
        {"gpib0,4,2", kNoError},
        {"gpib0,5", kDeviceNotAccessible},
        {"gpib0,31", kInvalidAddress},
        {"gpib0,4,31", kInvalidAddress},
        {"gpib1,4", kInvalidAddress},
        {"gpib0,", kInvalidAddress},
        {"gpib0,4,", kInvalidAddress},
        {"inst1", kInvalidAddress},
        {"", kInvalidAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const CreateLinkResp resp = Link(c.device);
        EXPECT_EQ(resp.error, c.error);
        // The abort port and the largest write size are filled in even when the link is refused.
        EXPECT_EQ(resp.abortPort, 2048u);
        EXPECT_EQ(resp.maxRecvSize, Vxi11Service::kMaxRecvSize);
        if (c.error == kNoError) {
            EXPECT_GT(resp.lid, 0);
        }
    }
}

TEST_F(Service, AMessageGoesAtItsEndAndItsReplyComesInPartsEndOnTheLast)
{
    // The service gathers the parts of a message and passes it on at END. Each write reports the
    // size of its own part, 3 and then 2, not the running total of 5; a client adds these up to
    // know how far it got.
    const std::int32_t lid = Link("inst0").lid;
    EXPECT_EQ(Write(lid, "*ID", 0).size, 3u);
    EXPECT_TRUE(device.Messages().empty()) << "no END yet";
    EXPECT_EQ(Write(lid, "N?").size, 2u);
    EXPECT_EQ(device.Messages(), std::vector<std::string>{"*IDN?"});

    // The device answers "ANSWER *IDN?\n", 13 bytes. The first read stops at its 4 bytes with the
    // request count as its reason and no END; the second asks for more than the 9 left and so ends
    // at END.
    struct Step {
        std::uint32_t size;
        std::string data;
        std::int32_t reason;
    } steps[] = {
        {4, "ANSW", kReasonRequestCount},
        {100, "ER *IDN?\n", kReasonEnd},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.data);
        const DeviceReadResp resp = Read(lid, step.size);
        EXPECT_EQ(resp.error, kNoError);
        EXPECT_EQ(resp.data, step.data);
        EXPECT_EQ(resp.reason, step.reason);
    }
    EXPECT_EQ(Read(lid, 100).error, kIoTimeout) << "no reply held: the read times out at once with io_timeout 0";
}

TEST_F(Service, AReadWithTheTermCharEndsThereAndTheRestFollows)
{
    const std::int32_t lid = Link("gpib0,4").lid;
    // A queued reply takes the place of the fake device's usual "ANSWER ..." for the next query.
    device.Queue("1,2;3\n");
    Write(lid, "X?");
    // The term char belongs to the data: the read returns "1," with the comma. The rest, "2;3\n",
    // has already left the device or still waits there, and the status byte must report a message
    // available (0x10) until it is read.
    const DeviceReadResp first = Read(lid, 100, 0, kTermCharSet, ',');
    EXPECT_EQ(first.data, "1,");
    EXPECT_EQ(first.reason, kReasonTermChar);
    const DeviceReadStbResp stb = Results<DeviceReadStbResp>(kDeviceReadStb, Encoded(DeviceGenericParms{lid, 0, 0, 0}));
    EXPECT_EQ(stb.stb & 0x10u, 0x10u) << "the rest of the reply is still a message available";
    const DeviceReadResp rest = Read(lid, 100);
    EXPECT_EQ(rest.data, "2;3\n");
    EXPECT_EQ(rest.reason, kReasonEnd);
}

// The bytes of a reply that a read took from the device and did not hand
// out (it ended at its term char) are held for the next read, until a new
// message makes the device give up its old reply.
TEST_F(Service, ANewMessageDropsTheReplyStillHeldFromTheLast)
{
    const std::int32_t lid = Link("inst0").lid;
    device.Queue("1,2;3\n");
    Write(lid, "FIRST?");
    EXPECT_EQ(Read(lid, 100, 0, kTermCharSet, ',').data, "1,") << "2;3 is held";
    Write(lid, "SECOND?");
    // The answer to SECOND? must stand alone. If the held "2;3\n" were kept, it would come out in
    // front of it, and the client would be one reply behind from then on.
    DeviceReadResp resp = Read(lid, 100);
    EXPECT_EQ(resp.data, "ANSWER SECOND?\n");
    EXPECT_EQ(resp.reason, kReasonEnd);
    device.Queue("1,2;3\n");
    Write(lid, "THIRD?");
    EXPECT_EQ(Read(lid, 100, 0, kTermCharSet, ',').data, "1,");
    Write(lid, "", kEndFlag);
    resp = Read(lid, 100);
    EXPECT_EQ(resp.data, "2;3\n") << "an empty END sends no message and drops nothing";
    EXPECT_EQ(resp.reason, kReasonEnd);
}

// The term char counts only within the size the read asks for: in the bytes
// a read takes from the device, and in those held from the last read.
TEST_F(Service, AReadFindsItsTermCharOnlyWithinTheSizeItAsksFor)
{
    // In "1,2;3\n" the ';' is the fourth byte. A read of 3 ends before it, by count alone; one of
    // 4 ends on it and gives both reasons; one of 5 stops a byte short, by term char alone. After
    // the held "1," has been read, the ';' is the second byte and the same three outcomes come at
    // sizes 1, 2 and 3.
    struct Case {
        bool held;  // the reply's first part, "1,", read before at its term char ','
        std::uint32_t size;
        std::string data;
        std::int32_t reason;
    } cases[] = {
        {false, 2, "1,", kReasonRequestCount},
        {false, 3, "1,2", kReasonRequestCount},
        {false, 4, "1,2;", kReasonRequestCount | kReasonTermChar},
        {false, 5, "1,2;", kReasonTermChar},
        {false, 100, "1,2;", kReasonTermChar},
        {true, 1, "2", kReasonRequestCount},
        {true, 2, "2;", kReasonRequestCount | kReasonTermChar},
        {true, 3, "2;", kReasonTermChar},
    };
    const std::int32_t lid = Link("inst0").lid;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.held ? " after the held part" : ""));
        device.Queue("1,2;3\n");
        Write(lid, "X?");
        std::string got;
        // This read ends at the comma and leaves "2;3\n" to the next one, which must then search
        // for its own term char in bytes left over from an earlier read.
        if (c.held)
            got = Read(lid, 100, 0, kTermCharSet, ',').data;
        const DeviceReadResp part = Read(lid, c.size, 0, kTermCharSet, ';');
        EXPECT_EQ(part.data, c.data);
        EXPECT_EQ(part.reason, c.reason);
        got += part.data;
        // The rest in reads that end at END only: a term char that is not there ends nothing.
        for (int read = 0; read < 3; ++read) {
            // A read may return with a reason of 0, having handed out bytes before the reply's END
            // without reaching its size or its term char; the loop then reads on. Three rounds
            // bound it, so a missing END shows as a failure and not as a hang.
            const DeviceReadResp rest = Read(lid, 100, 0, kTermCharSet, '9');
            got += rest.data;
            if (rest.reason == kReasonEnd)
                break;
            EXPECT_EQ(rest.reason, 0);
        }
        // However the reply was cut, the parts joined must give it back whole, with no byte lost
        // or handed out twice.
        EXPECT_EQ(got, "1,2;3\n");
    }
    device.Queue("1,2;3\n");
    Write(lid, "X?");
    EXPECT_EQ(Read(lid, 100, 0, 0, ';').data, "1,2;3\n") << "without the flag the term char is no end";
}

TEST_F(Service, CallsWithAnotherAuthenticationGetTheAuthenticationErrorInsteadOfService)
{
    for (const AuthCase& c : AuthCases()) {
        SCOPED_TRACE(c.what);
        RpcReply reply;
        // An unacceptable credential is answered with a denial, not passed over in silence, so a
        // client learns why instead of waiting for its time-out.
        ASSERT_TRUE(DecodeReply(service.Answer(Vxi11Channel::Core, kClient, c.record), reply)) << "an answer";
        EXPECT_EQ(reply.xid, 6u);
        EXPECT_EQ(reply.accepted, c.auth == AuthStatus::Ok);
        EXPECT_EQ(reply.auth, c.auth);
        // Served, the word 7 is no create_link's arguments.
        if (c.auth == AuthStatus::Ok) {
            EXPECT_EQ(reply.status, AcceptStatus::GarbageArguments);
        }
    }
    EXPECT_EQ(service.Links(), 0u);
}

TEST_F(Service, TheStatusByteShowsAReplyAndDeviceClearDropsIt)
{
    const std::int32_t lid = Link("inst0").lid;
    // Link, flags and both time-outs of the generic call, all but the link 0. The same bytes serve
    // the status byte, clear, trigger, remote and local.
    const std::string generic = Encoded(DeviceGenericParms{lid, 0, 0, 0});
    EXPECT_EQ(Results<DeviceReadStbResp>(kDeviceReadStb, generic).stb, 0u);
    Write(lid, "*IDN?");
    EXPECT_EQ(Results<DeviceReadStbResp>(kDeviceReadStb, generic).stb, 0x10u);
    EXPECT_EQ(Results<DeviceError>(kDeviceClear, generic).error, kNoError);
    EXPECT_EQ(device.Clears(), 1);
    // The clear has to reach the device and also make the pending reply vanish: the
    // message-available bit 0x10, set by *IDN?, is gone afterwards without a read.
    EXPECT_EQ(Results<DeviceReadStbResp>(kDeviceReadStb, generic).stb, 0u);
    for (std::uint32_t procedure : {kDeviceTrigger, kDeviceRemote, kDeviceLocal}) {
        SCOPED_TRACE(procedure);
        EXPECT_EQ(Results<DeviceError>(procedure, generic).error, kNoError);
    }
}

TEST_F(Service, ALockKeepsOtherLinksOutUntilItIsReleased)
{
    const std::int32_t holder = Link("inst0").lid;
    // The second link uses the device's other name. Both names lead to the same instrument, so a
    // lock taken through inst0 has to keep out a link made through gpib0,4.
    const std::int32_t other = Link("gpib0,4", 2).lid;
    EXPECT_EQ(Results<DeviceError>(kDeviceLock, Encoded(DeviceLockParms{holder, 0, 0})).error, kNoError);
    struct Case {
        const char* what;
        std::int32_t flags;
    } cases[] = {{"without waitlock", kEndFlag}, {"waiting 0 ms for the lock", kEndFlag | kWaitLock}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Write(other, "*CLS", c.flags).error, kDeviceLocked);
    }
    EXPECT_EQ(Results<DeviceError>(kDeviceLock, Encoded(DeviceLockParms{other, 0, 0})).error, kDeviceLocked);
    // An unlock by a link that does not hold the lock is an error and must leave the lock alone;
    // the holder's write and unlock below still succeed.
    EXPECT_EQ(Results<DeviceError>(kDeviceUnlock, Encoded(DeviceLink{other})).error, kNoLockHeld);
    EXPECT_EQ(Write(holder, "*CLS").error, kNoError);
    EXPECT_EQ(Results<DeviceError>(kDeviceUnlock, Encoded(DeviceLink{holder})).error, kNoError);
    EXPECT_EQ(Write(other, "*CLS").error, kNoError);
    EXPECT_EQ(Link("inst0", 3, true).error, kNoError) << "create_link with lockDevice";
    EXPECT_EQ(Link("inst0", 4, true).error, kDeviceLocked);
    service.Disconnected(3);
    EXPECT_EQ(Link("inst0", 4, true).error, kNoError) << "a vanished client's lock goes with its links";
}

TEST_F(Service, SixtyFourLinksAtMostSixteenAConnectionAndAVanishedClientsLinksAreFreed)
{
    // 64 links at 16 a connection make four connections, numbered 10 to 13. Each is filled and
    // then asks for one link more.
    const unsigned connections = Vxi11Service::kMostLinks / Vxi11Service::kMostLinksPerConnection;
    for (unsigned connection = 10; connection < 10 + connections; ++connection) {
        SCOPED_TRACE(connection);
        for (std::size_t i = 0; i < Vxi11Service::kMostLinksPerConnection; ++i)
            ASSERT_EQ(Link("inst0", connection).error, kNoError);
        EXPECT_EQ(Link("inst0", connection).error, kOutOfResources) << "a connection's seventeenth";
    }
    EXPECT_EQ(service.Links(), Vxi11Service::kMostLinks);
    // Connection 99 has no links yet, so its own bound of 16 cannot be the cause; the refusal
    // comes from the total.
    EXPECT_EQ(Link("inst0", 99).error, kOutOfResources) << "the server's sixty-fifth";
    service.Disconnected(10);
    EXPECT_EQ(service.Links(), Vxi11Service::kMostLinks - Vxi11Service::kMostLinksPerConnection);
    EXPECT_EQ(Link("inst0", 99).error, kNoError);
    // The loop runs to 14, which never made a link: Disconnected for such a connection has to be
    // harmless. Connection 10 went above, leaving 11 to 13 and 99 to free before the count is 0.
    for (unsigned connection = 11; connection <= 10 + connections; ++connection)
        service.Disconnected(connection);
    service.Disconnected(99);
    EXPECT_EQ(service.Links(), 0u);
    const std::int32_t lid = Link("inst0").lid;
    // A link id dies with its link. A second destroy and a write with the old id both get
    // kInvalidLinkId.
    EXPECT_EQ(Results<DeviceError>(kDestroyLink, Encoded(DeviceLink{lid})).error, kNoError);
    EXPECT_EQ(Results<DeviceError>(kDestroyLink, Encoded(DeviceLink{lid})).error, kInvalidLinkId);
    EXPECT_EQ(Write(lid, "*CLS").error, kInvalidLinkId);
}

TEST_F(Service, CallsItCannotRunGetTheRpcErrorAndTheRestOperationNotSupported)
{
    const std::int32_t lid = Link("inst0").lid;
    // Program, version, procedure and arguments each get an error of their own. The abort program
    // is known to the service but not served on this channel, so it is unavailable here. Data of
    // 0xFFFFFFF0 bytes is announced with nothing behind it and must be refused by comparing the
    // length with what is left.
    struct Case {
        const char* what;
        std::uint32_t program;
        std::uint32_t version;
        std::uint32_t procedure;
        std::string arguments;
        AcceptStatus status;
    } cases[] = {
        {"another program", 100003, 3, 0, "", AcceptStatus::ProgramUnavailable},
        {"the abort program on the core channel", kAbortProgram, 1, 1, Words({1}), AcceptStatus::ProgramUnavailable},
        {"version 2", kCoreProgram, 2, kCreateLink, "", AcceptStatus::ProgramMismatch},
        {"procedure 99", kCoreProgram, 1, 99, "", AcceptStatus::ProcedureUnavailable},
        {"device_write cut short", kCoreProgram, 1, kDeviceWrite, Words({1, 2}), AcceptStatus::GarbageArguments},
        {"device_write with a word too many", kCoreProgram, 1, kDeviceWrite,
         Encoded(DeviceWriteParms{lid, 0, 0, kEndFlag, "x"}) + Words({0}), AcceptStatus::GarbageArguments},
        {"data longer than the record", kCoreProgram, 1, kDeviceWrite, Words({1, 0, 0, 8, 0xFFFFFFF0u}),
         AcceptStatus::GarbageArguments},
        {"the null procedure", kCoreProgram, 1, kNull, "", AcceptStatus::Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RpcCall call;
        call.xid = 40;
        call.program = c.program;
        call.version = c.version;
        call.procedure = c.procedure;
        call.arguments = c.arguments;
        RpcReply reply;
        ASSERT_TRUE(DecodeReply(service.Answer(Vxi11Channel::Core, kClient, EncodeCall(call)), reply));
        EXPECT_TRUE(reply.accepted);
        EXPECT_EQ(reply.status, c.status);
        // A mismatch tells the client which versions it could use instead: from 1 to 1.
        if (c.status == AcceptStatus::ProgramMismatch) {
            EXPECT_EQ(reply.low, 1u);
            EXPECT_EQ(reply.high, 1u);
        }
    }
    RpcCall version3;
    // Only the RPC version is set. It is refused with a denial, unlike the program errors above,
    // which come in accepted replies.
    version3.rpcVersion = 3;
    RpcReply denied;
    ASSERT_TRUE(DecodeReply(service.Answer(Vxi11Channel::Core, kClient, EncodeCall(version3)), denied));
    EXPECT_FALSE(denied.accepted);
    EXPECT_TRUE(service.Answer(Vxi11Channel::Core, kClient, "garbage").empty()) << "no call: no answer";

    for (std::uint32_t procedure : {kDeviceEnableSrq, kCreateIntrChan, kDestroyIntrChan}) {
        SCOPED_TRACE(procedure);
        EXPECT_EQ(Results<DeviceError>(procedure, Words({static_cast<std::uint32_t>(lid)})).error,
                  kOperationNotSupported);
    }
    // The arguments are empty, yet the call succeeds at the RPC level and says operation not
    // supported: an unsupported procedure is answered without decoding its arguments.
    EXPECT_EQ(Results<DeviceDocmdResp>(kDeviceDocmd, "").error, kOperationNotSupported);
}

// The last primary and secondary address are served; one past either, a
// name of three digits or of another form is no address.
TEST(ServiceAddresses, GpibAddressesUpTo30AreServedAnd31Refused)
{
    struct Case {
        const char* device;
        std::int32_t error;
    } cases[] = {
        {"gpib0,30", kNoError},      {"gpib0,30,30", kNoError},       {"gpib0,30,0", kNoError},
        {"inst0", kNoError},         {"gpib0,0", kDeviceNotAccessible}, {"gpib0,29", kDeviceNotAccessible},
        {"gpib0,31", kInvalidAddress}, {"gpib0,30,31", kInvalidAddress}, {"gpib0,030", kInvalidAddress},
        {"gpib0,99", kInvalidAddress}, {"gpib0,-1", kInvalidAddress},   {"gpib0,3a", kInvalidAddress},
        {"gpib0,30,1,2", kInvalidAddress}, {"gpib0 ,30", kInvalidAddress}, {"xgpib0,30", kInvalidAddress},
    };
    // A fixture of its own is not needed, but another device is: it sits at 30, the highest
    // address, so that the upper bound is tried with a link that works and not just with an error
    // that differs.
    FakeDevice device(30);
    Vxi11Service service(device, 30);
    std::uint32_t xid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        RpcCall call;
        call.xid = ++xid;
        call.program = kCoreProgram;
        call.version = kVersion;
        call.procedure = kCreateLink;
        call.arguments = Encoded(CreateLinkParms{1, false, 0, c.device});
        RpcReply reply;
        ASSERT_TRUE(DecodeReply(service.Answer(Vxi11Channel::Core, kClient, EncodeCall(call)), reply));
        CreateLinkResp resp;
        ASSERT_TRUE(Decoded(reply.results, resp));
        EXPECT_EQ(resp.error, c.error);
    }
}

// The calls waiting for a device's lock: the first in line gets it at its
// release, the next at the next release; calls that only need the device
// free all go on; a waiter leaves at its abort, its link's end and the stop.
// How long the waiters below wait at most: a wake that does not come fails
// them, at this time-out and no later.
constexpr std::uint32_t kLockWaitMs = 5000;

// True once count calls wait in the service, within 5 s.
bool AwaitWaiters(Vxi11Service& service, std::size_t count)
{
    // A call started with std::async may not have reached the service yet. The tests wait here
    // before they release, abort or stop, since otherwise the event could come before the waiter
    // and prove nothing. The steady clock keeps the limit independent of changes to the system
    // time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (service.Waiters() < count) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The call's result, once it has ended within 2 s.
std::int32_t Ended(std::future<std::int32_t>& call)
{
    // The 2 s are well below the 5 s of kLockWaitMs, so a call that ended by its own lock time-out
    // cannot pass for one that was woken. The get below then still returns, at the latest when
    // that time-out has run out.
    EXPECT_EQ(call.wait_for(std::chrono::seconds(2)), std::future_status::ready) << "no wake within 2 s";
    return call.get();
}

TEST_F(Service, TheWaitersForALockGetItInTurnAndEachOtherWaitEndsOnItsCause)
{
    const std::int32_t holder = Link("inst0", 1).lid;
    const std::int32_t first = Link("inst0", 2).lid;
    const std::int32_t second = Link("inst0", 3).lid;
    // These calls all go out under connection 1, whichever connection made the link: the service
    // finds a link by its id. The maker matters when Disconnected frees the links of a connection.
    const auto lock = [this](std::int32_t lid, std::uint32_t timeoutMs) {
        return Results<DeviceError>(kDeviceLock, Encoded(DeviceLockParms{lid, kWaitLock, timeoutMs})).error;
    };
    const auto unlock = [this](std::int32_t lid) {
        return Results<DeviceError>(kDeviceUnlock, Encoded(DeviceLink{lid})).error;
    };
    const auto waiting = [this](std::size_t count) { ASSERT_TRUE(AwaitWaiters(service, count)); };
    ASSERT_EQ(lock(holder, 0), kNoError);
    // Waiting for the count to reach 1 before the second thread starts fixes the order of the
    // line; started together, either could be first and the check below would be a matter of
    // chance.
    auto firstLock = std::async(std::launch::async, [&] { return lock(first, kLockWaitMs); });
    waiting(1);
    auto secondLock = std::async(std::launch::async, [&] { return lock(second, kLockWaitMs); });
    waiting(2);
    EXPECT_EQ(unlock(holder), kNoError);
    EXPECT_EQ(Ended(firstLock), kNoError) << "the first in line";
    // One release may hand the lock to one waiter. The second must still be waiting after 50 ms,
    // until the first unlocks in its turn.
    EXPECT_EQ(secondLock.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "still locked";
    EXPECT_EQ(unlock(first), kNoError);
    EXPECT_EQ(Ended(secondLock), kNoError);

    // Writes that wait for the device: one release lets every one go.
    std::vector<std::future<std::int32_t>> writes;
    // The lock is now held by the second link. The other two write with kWaitLock, and as neither
    // takes the lock, neither stands in the other's way once it is released.
    for (std::int32_t lid : {holder, first}) {
        writes.push_back(std::async(std::launch::async, [this, lid] {
            return Results<DeviceWriteResp>(kDeviceWrite,
                                            Encoded(DeviceWriteParms{lid, 1000, kLockWaitMs, kEndFlag | kWaitLock, "*CLS"}))
                .error;
        }));
    }
    waiting(2);
    EXPECT_EQ(unlock(second), kNoError);
    for (auto& write : writes)
        EXPECT_EQ(Ended(write), kNoError);
    // A holder that leaves frees its device for the line, as an unlock does.
    ASSERT_EQ(lock(holder, 0), kNoError);
    // After the holder's link is destroyed the lock passes to the first link, which connection 2
    // made. That is why Disconnected(2) is what frees it for the second link further down.
    auto afterDestroy = std::async(std::launch::async, [&] { return lock(first, kLockWaitMs); });
    waiting(1);
    EXPECT_EQ(Results<DeviceError>(kDestroyLink, Encoded(DeviceLink{holder})).error, kNoError);
    EXPECT_EQ(Ended(afterDestroy), kNoError);
    auto afterDisconnect = std::async(std::launch::async, [&] { return lock(second, kLockWaitMs); });
    waiting(1);
    service.Disconnected(2);
    EXPECT_EQ(Ended(afterDisconnect), kNoError);

    // A waiter's own ends: its abort, its link destroyed or its client gone,
    // its lock_timeout, the stop.
    ASSERT_EQ(lock(second, 0), kNoError);
    // The second link got the lock through Disconnected(2) already, so locking it again just above
    // succeeds at once. It keeps the lock through all these cases, and none of the waiters may get
    // it. The stop stands last, as a case behind it would run on a stopped service.
    struct Case {
        const char* what;
        std::function<void(std::int32_t lid, unsigned connection)> end;
        std::int32_t error;
    } cases[] = {
        {"device_abort", [this](std::int32_t lid, unsigned) {
             EXPECT_EQ(Results<DeviceError>(kDeviceAbort, Encoded(DeviceLink{lid}), 9, Vxi11Channel::Abort).error,
                       kNoError);
         }, kAbort},
        {"destroy_link", [this](std::int32_t lid, unsigned) {
             EXPECT_EQ(Results<DeviceError>(kDestroyLink, Encoded(DeviceLink{lid})).error, kNoError);
         }, kInvalidLinkId},
        {"its client gone", [this](std::int32_t, unsigned connection) { service.Disconnected(connection); },
         kInvalidLinkId},
        {"the stop", [this](std::int32_t, unsigned) { service.Stop(); }, kDeviceLocked},
    };
    unsigned connection = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new link and connection for each case, 21 to 24, because some of the endings destroy
        // the link.
        const std::int32_t lid = Link("inst0", ++connection).lid;
        auto waiter = std::async(std::launch::async, [&] { return lock(lid, kLockWaitMs); });
        waiting(1);
        c.end(lid, connection);
        EXPECT_EQ(Ended(waiter), c.error);
        // A waiter that leaves must also leave the line; an entry left behind could later be
        // handed a lock that nobody would release.
        EXPECT_EQ(service.Waiters(), 0u);
    }
}

TEST_F(Service, ACallWithoutWaitlockFailsAtOnceWhateverItsLockTimeout)
{
    const std::int32_t holder = Link("inst0", 1).lid;
    const std::int32_t other = Link("inst0", 2).lid;
    ASSERT_EQ(Results<DeviceError>(kDeviceLock, Encoded(DeviceLockParms{holder, 0, 0})).error, kNoError);
    // The lock time-out of 5 s is sent without kWaitLock and must be ignored. The call runs in its
    // own thread so that Ended can tell an answer at once from one that waited.
    auto write = std::async(std::launch::async, [&] {
        return Results<DeviceWriteResp>(kDeviceWrite, Encoded(DeviceWriteParms{other, 1000, kLockWaitMs, kEndFlag, "*CLS"}))
            .error;
    });
    EXPECT_EQ(Ended(write), kDeviceLocked);
    auto lock = std::async(std::launch::async, [&] {
        return Results<DeviceError>(kDeviceLock, Encoded(DeviceLockParms{other, 0, kLockWaitMs})).error;
    });
    EXPECT_EQ(Ended(lock), kDeviceLocked);
}

TEST_F(Service, DeviceAbortEndsAReadThatWaitsForItsReply)
{
    const std::int32_t lid = Link("inst0").lid;
    // The I/O time-out is a minute, so if the abort did not work the test would be seen to hang at
    // the get below. AwaitEmptyRead makes sure that the device has been asked and had nothing, so
    // the abort meets a read under way.
    auto read = std::async(std::launch::async, [&] { return Read(lid, 100, 60000); });
    ASSERT_TRUE(device.AwaitEmptyRead()) << "the read has begun";
    EXPECT_EQ(Results<DeviceError>(kDeviceAbort, Encoded(DeviceLink{lid}), 2, Vxi11Channel::Abort).error, kNoError);
    EXPECT_EQ(read.get().error, kAbort);
    EXPECT_EQ(Results<DeviceError>(kDeviceAbort, Encoded(DeviceLink{lid + 1}), 2, Vxi11Channel::Abort).error,
              kInvalidLinkId);
}

TEST_F(Service, ThePortMapperGivesTheCoreAndAbortPortsOverTcpOnly)
{
    // A mapping is program, version, protocol and port, the last unused in a question. Protocol 17
    // is UDP. Port 0 is the port mapper's way of saying "not registered", so the unknown cases are
    // still successful RPC replies.
    struct Case {
        Mapping mapping;
        std::uint32_t port;
    } cases[] = {
        {{kCoreProgram, 1, kTcp, 0}, 1024},
        {{kAbortProgram, 1, kTcp, 0}, 2048},
        {{kCoreProgram, 1, 17, 0}, 0},
        {{kCoreProgram, 2, kTcp, 0}, 0},
        {{100003, 3, kTcp, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapping.program);
        EXPECT_EQ(Results<PortResult>(kGetPort, Encoded(c.mapping), kClient, Vxi11Channel::PortMapper).port, c.port);
    }
}

// --- the server on 127.0.0.1 ------------------------------------------------------------

constexpr long kShortMs = 300;
// The limit for waits that should succeed; it costs time only when something is broken. kShortMs
// is for those that are expected to run out, so it is paid in full on a good run.
constexpr long kLongMs = 5000;

// The server's clock of idleness and of its log's rate, moved by the test.
struct TestClock {
    // The time is the start plus what the test has added, so it stands still between calls of
    // Advance and idle times come out exact to the millisecond. The count is atomic because the
    // server's threads read it while the test moves it.
    std::chrono::steady_clock::time_point Now() const { return start + std::chrono::milliseconds(elapsedMs.load()); }
    void Advance(long milliseconds) { elapsedMs += milliseconds; }

    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::atomic<long> elapsedMs{0};
};

// A real server on loopback over a fake device, with Run in a thread of its own. Construction
// cannot fail visibly, so a test must check listening before it uses the ports. A TestClock given
// to it must be declared before it, as the server reads the clock until it is destroyed.
struct RunningServer {
    explicit RunningServer(long recordMs = Vxi11Server::kRecordMs, TestClock* clock = nullptr)
        : service(device, 4),
          server(
              service,
              [this](const std::string& line) {
                  // The server writes its lines from its own threads while a test may be reading
                  // them, so both sides take logLock; Log returns a copy for the same reason.
                  std::lock_guard<std::mutex> lock(logLock);
                  log.push_back(line);
              },
              recordMs,
              clock ? Vxi11Server::Now([clock] { return clock->Now(); }) : Vxi11Server::Now(&std::chrono::steady_clock::now))
    {
        std::string failed;
        // Port 0 lets the system pick free ports, so test programs can run side by side. The tests
        // ask the server for the port it got.
        listening = server.Listen("127.0.0.1", 0, 0, failed).Ok();
        if (listening)
            thread = std::thread([this] { server.Run([] { return false; }); });
    }
    ~RunningServer()
    {
        // Stop comes before the join, or Run would not return. The thread may not be joinable,
        // either because listening failed or because StopTime has joined it already; in the second
        // case Stop is called twice.
        server.Stop();
        if (thread.joinable())
            thread.join();
    }

    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(logLock);
        return log;
    }
    // Ends Run and its connections; how long that took.
    std::chrono::steady_clock::duration StopTime()
    {
        // Joins the thread, so it may be called once and only on a server that listens. The clock
        // is the real one and not the TestClock, since the time the stop takes is what is
        // measured.
        const auto began = std::chrono::steady_clock::now();
        server.Stop();
        thread.join();
        return std::chrono::steady_clock::now() - began;
    }

    // The order of the members is the order of their dependence: the server's log callback uses
    // the lock and the lines, the service is built on the device and the server on the service.
    // Destruction runs the other way, so each outlives what uses it.
    std::mutex logLock;
    std::vector<std::string> log;
    FakeDevice device;
    Vxi11Service service;
    Vxi11Server server;
    bool listening = false;
    std::thread thread;
};

// A good client's exchange through the port mapper: the reply with END.
void ExpectAnswers(RunningServer& running)
{
    // Port 0 for the core channel makes Open ask the port mapper at the port given last, so this
    // one helper covers both channels. It has a link and a resolver of its own and can run while
    // another connection misbehaves.
    talvane_net::Resolver names;
    Vxi11Link link;
    ASSERT_TRUE(link.Open(names, "127.0.0.1", 0, "inst0", kLongMs, running.server.PortMapperPort()).Ok());
    std::size_t written = 0;
    ASSERT_TRUE(link.Write("*IDN?", kLongMs, written).Ok());
    EXPECT_EQ(written, 5u);
    std::string bytes;
    bool end = false;
    ASSERT_TRUE(link.Read(1000, kLongMs, bytes, end).Ok());
    EXPECT_EQ(bytes, "ANSWER *IDN?\n");
    EXPECT_TRUE(end);
    link.Close(kLongMs);
}

// True once the server has ended the connection, within 5 s.
bool ClosedByServer(const talvane_net::Socket& socket)
{
    // Replies that are still in the socket are read and thrown away, since the close becomes
    // visible behind them. Any result other than data or a close means false. The limit holds for
    // each Receive, not for the loop as a whole.
    char chunk[256];
    for (;;) {
        std::size_t received = 0;
        const talvane_net::SocketResult got = talvane_net::Receive(socket, chunk, sizeof chunk, kLongMs, received);
        if (got.status == talvane_net::SocketStatus::Closed)
            return true;
        if (!got.Ok())
            return false;
    }
}

// One call on a raw connection and the record that answers it; false when
// none came within 5 s.
bool CallOn(const talvane_net::Socket& socket, const RpcCall& call, std::string& reply)
{
    // For one call at a time: the reader is new in each call, so a second record that arrived in
    // the same chunk would be lost. The reply is not decoded, and its xid is not compared.
    if (!talvane_net::SendAll(socket, Framed(EncodeCall(call)), kLongMs).Ok())
        return false;
    RecordReader reader;
    std::deque<std::string> records;
    char chunk[256];
    while (records.empty()) {
        std::size_t received = 0;
        if (!talvane_net::Receive(socket, chunk, sizeof chunk, kLongMs, received).Ok() ||
            !reader.Feed(chunk, received, records))
            return false;
    }
    reply = records.front();
    return true;
}

RpcCall CoreCall(std::uint32_t xid, std::uint32_t procedure, const std::string& arguments = std::string())
{
    RpcCall call;
    call.xid = xid;
    call.program = kCoreProgram;
    call.version = kVersion;
    call.procedure = procedure;
    call.arguments = arguments;
    return call;
}

// A connection to the core channel that has made the null call, so that the
// server has taken it.
bool ConnectAndCall(RunningServer& running, talvane_net::Socket& socket)
{
    // A TCP connect can succeed while the connection is still queued in the listening socket. The
    // answered null call proves that the server has accepted it and fixes its place in the order,
    // on which the tests with 128 connections rely.
    std::string reply;
    return talvane_net::Connect("127.0.0.1", running.server.CorePort(), kLongMs, socket).Ok() &&
           CallOn(socket, CoreCall(1, kNull), reply);
}

TEST(Vxi11Server, AGoodClientIsAnsweredThroughThePortMapperAndAtTheCorePort)
{
    RunningServer running;
    ASSERT_TRUE(running.listening);
    ExpectAnswers(running);
    talvane_net::Resolver names;
    Vxi11Link direct;
    // Giving the core port skips the port mapper. No port mapper port is passed, so the link could
    // not have been found through the test server's own one.
    ASSERT_TRUE(direct.Open(names, "127.0.0.1", running.server.CorePort(), "gpib0,4", kLongMs).Ok());
    int statusByte = -1;
    ASSERT_TRUE(direct.ReadStatusByte(kLongMs, statusByte).Ok());
    EXPECT_EQ(statusByte, 0);
    EXPECT_TRUE(direct.Clear(kLongMs).Ok());
    EXPECT_EQ(running.device.Clears(), 1);
    direct.Close(kLongMs);
}

TEST(Vxi11Server, ClosesTheConnectionOfABadPeerAndAnswersAGoodClientThroughout)
{
    // A record has 300 ms to become complete, so the two peers that stop midway are closed soon.
    // The oversized fragment needs no such wait; its header is enough.
    RunningServer running(kShortMs);
    ASSERT_TRUE(running.listening);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a fragment announcing 1 MiB and one byte", Header(0x80000000u | (1024 * 1024 + 1))},
        {"a record that never ends", Header(0x80000000u | 100) + "0123456789"},
        {"a header that never ends", std::string("\x80\0", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        talvane_net::Socket bad;
        ASSERT_TRUE(talvane_net::Connect("127.0.0.1", running.server.CorePort(), kLongMs, bad).Ok());
        ASSERT_TRUE(talvane_net::SendAll(bad, c.bytes, kLongMs).Ok());
        // Run twice on purpose: first while the bad connection may still be open, then after it
        // has been closed. The server must neither be held up by it nor take harm from closing it.
        ExpectAnswers(running);
        EXPECT_TRUE(ClosedByServer(bad));
        ExpectAnswers(running);
    }
}

TEST(Vxi11Server, PassesOverARecordThatIsNoCallAndAnswersTheNextCall)
{
    RunningServer running;
    ASSERT_TRUE(running.listening);
    talvane_net::Resolver names;
    RpcClient client;
    ASSERT_TRUE(client.Connect(names, "127.0.0.1", running.server.CorePort(), kLongMs).Ok());
    // Straight on the socket of a second client: garbage, then a null call.
    talvane_net::Socket raw;
    ASSERT_TRUE(talvane_net::Connect("127.0.0.1", running.server.CorePort(), kLongMs, raw).Ok());
    RpcCall null;
    null.xid = 9;
    null.program = kCoreProgram;
    null.version = kVersion;
    // "garbage!" is a proper record with contents that are no call. The framing is intact, so the
    // server knows where the next record begins and can go on, in contrast to a refused header,
    // which ends the connection.
    ASSERT_TRUE(talvane_net::SendAll(raw, Framed("garbage!") + Framed(EncodeCall(null)), kLongMs).Ok());
    RecordReader reader;
    std::deque<std::string> records;
    char chunk[256];
    while (records.empty()) {
        std::size_t received = 0;
        ASSERT_TRUE(talvane_net::Receive(raw, chunk, sizeof chunk, kLongMs, received).Ok());
        ASSERT_TRUE(reader.Feed(chunk, received, records));
    }
    RpcReply reply;
    ASSERT_TRUE(DecodeReply(records.front(), reply));
    EXPECT_EQ(reply.xid, 9u);
    std::string results;
    // The first client has been connected all the while and must still be served.
    EXPECT_TRUE(client.Call(kCoreProgram, kVersion, kNull, "", kLongMs, results).Ok());
}

// A gateway's name that the name server does not answer: each Open fails at
// its time-out, with one look-up under way for them all, and the links are
// made once the answer comes, at the core port and through the port mapper,
// without asking again.
TEST(Vxi11LinkTest, GatewayNameNotAnsweredFailsEachOpenAtItsTimeOut)
{
    RunningServer running;
    ASSERT_TRUE(running.listening);
    // Lets the test decide when the name server answers: each look-up counts itself and then
    // blocks until answer is set. It is shared by pointer because the look-up outlasts the Open
    // that started it. answered is initialised from answer and so has to be declared after it.
    struct Held {
        std::promise<void> answer;
        std::shared_future<void> answered = answer.get_future().share();
        std::atomic<int> asked{0};
    };
    const auto held = std::make_shared<Held>();
    talvane_net::Resolver names(
        [held](const std::string&, unsigned short port, std::vector<talvane_net::Endpoint>& found) {
            ++held->asked;
            held->answered.wait();
            return talvane_net::LookUp("127.0.0.1", port, found);
        });
    Vxi11Link link;
    for (int open = 0; open < 3; ++open) {
        // Each Open gives up after 10 ms with the look-up still blocked. The second and third find
        // it under way and wait for the same one, which keeps asked at 1.
        const LinkResult result = link.Open(names, "gateway.lab", running.server.CorePort(), "gpib0,4", 10);
        EXPECT_EQ(result.status, LinkStatus::Lost);
        EXPECT_NE(result.text.find("cannot resolve gateway.lab"), std::string::npos) << result.text;
    }
    EXPECT_EQ(held->asked, 1);
    held->answer.set_value();
    EXPECT_TRUE(link.Open(names, "gateway.lab", running.server.CorePort(), "gpib0,4", kLongMs).Ok());
    // The name's addresses serve the port mapper's port as well.
    Vxi11Link mapped;
    EXPECT_TRUE(mapped.Open(names, "gateway.lab", 0, "inst0", kLongMs, running.server.PortMapperPort()).Ok());
    EXPECT_EQ(held->asked, 1);
}

// create_link on the client's connection: its error.
std::int32_t CreateLinkOn(RpcClient& client)
{
    // -1 stands for no reply or one that does not decode. It differs from both errors that the
    // test expects, so a lost connection cannot pass for a refused link.
    std::string results;
    CreateLinkResp resp;
    if (!client.Call(kCoreProgram, kVersion, kCreateLink, Encoded(CreateLinkParms{1, false, 0, "inst0"}), kLongMs,
                     results)
             .Ok() ||
        !Decoded(results, resp))
        return -1;
    return resp.error;
}

TEST(Vxi11Server, SixteenLinksAConnectionSixtyFourInAllAndThoseOfAClientThatVanishesAreFreed)
{
    RunningServer running;
    ASSERT_TRUE(running.listening);
    talvane_net::Resolver names;
    std::vector<RpcClient> greedy(Vxi11Service::kMostLinks / Vxi11Service::kMostLinksPerConnection);
    for (std::size_t client = 0; client < greedy.size(); ++client) {
        SCOPED_TRACE(client);
        ASSERT_TRUE(greedy[client].Connect(names, "127.0.0.1", running.server.CorePort(), kLongMs).Ok());
        // 17 attempts with i from 0 to 16: those below 16 must succeed, the last must be refused
        // for want of resources.
        for (std::size_t i = 0; i <= Vxi11Service::kMostLinksPerConnection; ++i)
            EXPECT_EQ(CreateLinkOn(greedy[client]), i < Vxi11Service::kMostLinksPerConnection ? kNoError : kOutOfResources);
        if (client == 0) {
            Vxi11Link second;
            EXPECT_TRUE(second.Open(names, "127.0.0.1", running.server.CorePort(), "inst0", kLongMs).Ok())
                << "a second client still gets a link";
            second.Close(kLongMs);
            // The second client's link must be gone before the next greedy client starts. Were it
            // still counted, the total of 64 would be reached one link early and the last client's
            // sixteenth would fail.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (running.service.Links() > Vxi11Service::kMostLinksPerConnection &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
    }
    // The four greedy clients now hold all 64 links. The refusal is an answer from the server,
    // hence DeviceError with its code and not Lost.
    Vxi11Link refused;
    const LinkResult result = refused.Open(names, "127.0.0.1", running.server.CorePort(), "inst0", kLongMs);
    EXPECT_EQ(result.status, LinkStatus::DeviceError);
    EXPECT_EQ(result.error, kOutOfResources);
    // A greedy client has gone: its links go as soon as the server sees it.
    greedy[0].Close();
    // The server notices the closed connection in its own time, so the count is polled for up to 5
    // s. The comparison after the loop gives the verdict.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (running.service.Links() > Vxi11Service::kMostLinks - Vxi11Service::kMostLinksPerConnection &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(running.service.Links(), Vxi11Service::kMostLinks - Vxi11Service::kMostLinksPerConnection);
    ExpectAnswers(running);
}

// Replies of megabytes to a client that reads them late: each send waits in
// slices and goes on where the last slice left it.
TEST(Vxi11Server, RepliesLargerThanTheSocketsHoldReachAClientThatReadsThemLateWhole)
{
    RunningServer running;
    ASSERT_TRUE(running.listening);
    talvane_net::Socket socket;
    ASSERT_TRUE(ConnectAndCall(running, socket));
    std::string reply;
    ASSERT_TRUE(CallOn(socket, CoreCall(2, kCreateLink, Encoded(CreateLinkParms{1, false, 0, "inst0"})), reply));
    // Each query is 1,000,001 bytes, which keeps the record under the 1 MiB a fragment may have,
    // and its reply is 8 bytes longer, "ANSWER " and a newline. The read asks for 2,000,000 and so
    // gets each reply whole. The link id 1 is that of the first link on a new server.
    constexpr int kQueries = 8;
    std::vector<std::string> queries;
    std::string calls;
    for (int query = 0; query < kQueries; ++query) {
        queries.push_back(std::string(1000 * 1000, static_cast<char>('a' + query)) + "?");
        const std::uint32_t xid = 10 + 2 * static_cast<std::uint32_t>(query);
        calls += Framed(EncodeCall(CoreCall(xid, kDeviceWrite, Encoded(DeviceWriteParms{1, 1000, 0, kEndFlag, queries.back()}))));
        calls += Framed(EncodeCall(CoreCall(xid + 1, kDeviceRead, Encoded(DeviceReadParms{1, 2000 * 1000, 1000, 0, 0, 0}))));
    }
    // Sent from another thread, because once the replies fill the sockets the server stops taking
    // calls. Sending from this thread would then block before it came to read the replies, and
    // neither side could go on.
    auto sent = std::async(std::launch::async, [&] { return talvane_net::SendAll(socket, calls, kLongMs).Ok(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // several of the server's slices
    RecordReader reader;
    std::deque<std::string> records;
    std::vector<char> chunk(64 * 1024);
    // Two records per query, 16 in all, in the order of the calls: the write's reply at 2 * query
    // and the read's behind it.
    while (records.size() < 2 * kQueries) {
        std::size_t received = 0;
        ASSERT_TRUE(talvane_net::Receive(socket, chunk.data(), chunk.size(), kLongMs, received).Ok());
        ASSERT_TRUE(reader.Feed(chunk.data(), received, records));
    }
    EXPECT_TRUE(sent.get());
    for (int query = 0; query < kQueries; ++query) {
        SCOPED_TRACE(query);
        RpcReply read;
        ASSERT_TRUE(DecodeReply(records[2 * static_cast<std::size_t>(query) + 1], read));
        DeviceReadResp resp;
        ASSERT_TRUE(Decoded(read.results, resp));
        // A plain comparison in place of EXPECT_EQ, so that a failure prints the size and not two
        // strings of a megabyte.
        EXPECT_TRUE(resp.data == "ANSWER " + queries[static_cast<std::size_t>(query)] + "\n") << resp.data.size();
    }
}

// When all 128 connections are open, a new one closes the one idle longest
// (no call for 30 s on the server's clock), else it is closed itself.
TEST(Vxi11Server, WhenFullTheConnectionIdleLongestGivesWayAndWithNoneIdle30sTheNewOneIsClosed)
{
    TestClock clock;
    RunningServer running(Vxi11Server::kRecordMs, &clock);
    ASSERT_TRUE(running.listening);
    std::vector<talvane_net::Socket> open(Vxi11Server::kMostConnections);
    // The first connection makes its last call at 0 s, the other 127 at 10 s. Together they fill
    // the server.
    ASSERT_TRUE(ConnectAndCall(running, open[0]));
    clock.Advance(10000);
    for (std::size_t i = 1; i < open.size(); ++i)
        ASSERT_TRUE(ConnectAndCall(running, open[i])) << i;

    // The steps happen at 35 s, 35 s, 39.999 s and 40 s on the test clock. At 35 s the first has
    // been idle for 35 s and goes, the others for 25 s. They reach 30 s exactly at 40 s, which
    // counts as idle; among equals the one that came first gives way.
    struct Step {
        const char* what;
        long advanceMs;
        bool served;
        std::size_t closed;  // which of the open ones gave way; open.size(): none
    } steps[] = {
        {"the first idle 35 s, the rest 25 s", 25000, true, 0},
        {"none idle 30 s", 0, false, open.size()},
        {"none idle 30 s a millisecond before", 4999, false, open.size()},
        {"the rest idle 30 s: the first of them", 1, true, 1},
    };
    std::string reply;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        clock.Advance(step.advanceMs);
        talvane_net::Socket next;
        ASSERT_TRUE(talvane_net::Connect("127.0.0.1", running.server.CorePort(), kLongMs, next).Ok());
        EXPECT_EQ(CallOn(next, CoreCall(2, kNull), reply), step.served);
        if (step.served) {
            EXPECT_TRUE(ClosedByServer(open[step.closed]));
            // The new connection takes the place of the closed one, so 128 stay open for the next
            // step. Letting it close here would free a place and the next connection would be
            // served without any giving way.
            open[step.closed] = std::move(next);
        }
    }
    EXPECT_TRUE(CallOn(open[2], CoreCall(3, kNull), reply)) << "the others stay";
    const std::vector<std::string> log = running.Log();
    // One line for each step. Connections are numbered as they come, including refused ones: 129
    // replaced the first, and 130 was turned away.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "connection 1 closed: no call for 35 s, to make room for connection 129");
    EXPECT_EQ(log[1], "connection 130 closed: 128 connections are open already, none idle for 30 s");
}

// A connection in a call is not idle, however long the call waits.
TEST(Vxi11Server, AConnectionWaitingInACallDoesNotGiveWay)
{
    TestClock clock;
    RunningServer running(Vxi11Server::kRecordMs, &clock);
    ASSERT_TRUE(running.listening);
    std::vector<talvane_net::Socket> open(Vxi11Server::kMostConnections);
    ASSERT_TRUE(ConnectAndCall(running, open[0]));
    std::string reply;
    ASSERT_TRUE(CallOn(open[0], CoreCall(2, kCreateLink, Encoded(CreateLinkParms{1, false, 0, "inst0"})), reply));
    // A read that waits a minute for a reply that never comes.
    ASSERT_TRUE(talvane_net::SendAll(
                    open[0], Framed(EncodeCall(CoreCall(3, kDeviceRead, Encoded(DeviceReadParms{1, 100, 60000, 0, 0, 0})))),
                    kLongMs)
                    .Ok());
    // The read must be under way before the clock moves. The server's 60 s for it run in real
    // time, so the jumps of the test clock do not end it.
    ASSERT_TRUE(running.device.AwaitEmptyRead());
    // The one second makes the first connection the oldest by its last call: 41 s at the end
    // against 40 s for the others. If being in a call did not count, it would be chosen and the
    // check on the second would fail.
    clock.Advance(1000);
    for (std::size_t i = 1; i < open.size(); ++i)
        ASSERT_TRUE(ConnectAndCall(running, open[i])) << i;
    clock.Advance(40000);
    talvane_net::Socket next;
    ASSERT_TRUE(talvane_net::Connect("127.0.0.1", running.server.CorePort(), kLongMs, next).Ok());
    EXPECT_TRUE(CallOn(next, CoreCall(4, kNull), reply));
    EXPECT_TRUE(ClosedByServer(open[1])) << "the idlest that is in no call";
}

TEST(Vxi11Server, SaysAtMostTenLinesASecondAndCountsThoseLeftOut)
{
    TestClock clock;
    RunningServer running(Vxi11Server::kRecordMs, &clock);
    ASSERT_TRUE(running.listening);
    // Each peer announces a fragment far over the bound, which costs the server one line. Waiting
    // for the close puts the peers one after another, so the counts below are exact.
    const auto badPeers = [&running](int count) {
        for (int peer = 0; peer < count; ++peer) {
            talvane_net::Socket bad;
            ASSERT_TRUE(talvane_net::Connect("127.0.0.1", running.server.CorePort(), kLongMs, bad).Ok());
            ASSERT_TRUE(talvane_net::SendAll(bad, Header(0xFFFFFFFFu), kLongMs).Ok());
            ASSERT_TRUE(ClosedByServer(bad));
        }
    };
    // 25 peers within one second give 10 lines and 15 left out, and the one at 999 ms makes it 16.
    // At 1000 ms a new second begins: first the line about the 16, then 10 of the 12 new ones, so
    // 10 + 1 + 10 = 21.
    badPeers(25);
    EXPECT_EQ(running.Log().size(), 10u);
    clock.Advance(999);
    badPeers(1);
    EXPECT_EQ(running.Log().size(), 10u) << "still the same second";
    clock.Advance(1);
    badPeers(12);
    std::vector<std::string> log = running.Log();
    ASSERT_EQ(log.size(), 21u);
    EXPECT_EQ(log[10], "16 lines left out (at most 10 a second)");
    EXPECT_NE(log[11].find(": closed, a record longer than the server takes"), std::string::npos) << log[11];
    // Called to stop the server, not for the time. It joins Run, so the line about the last 2 left
    // out has been written when the log is read again.
    running.StopTime();
    log = running.Log();
    ASSERT_EQ(log.size(), 22u);
    EXPECT_EQ(log.back(), "2 lines left out (at most 10 a second)") << "counted as the server stops";
}

// Real-time bounds are asserted where TALVANE_REAL_TIME_BOUNDS is 1 (the
// plain and sanitizer runs); under valgrind the same tests run for what they
// do, not for how long it takes.
bool RealTimeBounds()
{
    // An unset variable or any value but "1" means no bounds, so a slow environment that says
    // nothing does not fail.
    const char* value = std::getenv("TALVANE_REAL_TIME_BOUNDS");
    return value && std::string(value) == "1";
}

// The stop ends every connection within 100 ms, whatever its client is doing.
TEST(Vxi11ServerStop, EndsEveryConnectionWithin100MsWhateverItsClientDoes)
{
    // A link on a new server gets the id 1, and a second one the id 2. The cases below write these
    // ids straight into their calls without decoding the reply.
    const auto linked = [](RunningServer& running, talvane_net::Socket& socket) {
        std::string reply;
        return ConnectAndCall(running, socket) &&
               CallOn(socket, CoreCall(2, kCreateLink, Encoded(CreateLinkParms{1, false, 0, "inst0"})), reply);
    };
    // Each setUp brings its connections into the state in which the stop must find them and
    // returns once that state is reached, or close to it. The time is then taken from the stop
    // alone.
    struct Case {
        const char* what;
        std::function<void(RunningServer&, std::vector<talvane_net::Socket>&)> setUp;
    } cases[] = {
        {"a client that takes no replies",
         [&](RunningServer& running, std::vector<talvane_net::Socket>& sockets) {
             ASSERT_TRUE(linked(running, sockets[0]));
             // Queries of a megabyte, each read back whole: far more than the sockets hold.
             const std::string query = std::string(1000 * 1000, 'q') + "?";
             std::string calls;
             // The xids 3, 5 and so on up to 33 make 16 pairs of a write and a read, about 16 MB
             // in each direction. As nothing here reads, the server gets stuck sending replies.
             for (std::uint32_t xid = 3; xid < 3 + 2 * 16; xid += 2) {
                 calls += Framed(EncodeCall(CoreCall(xid, kDeviceWrite, Encoded(DeviceWriteParms{1, 1000, 0, kEndFlag, query}))));
                 calls += Framed(EncodeCall(CoreCall(xid + 1, kDeviceRead, Encoded(DeviceReadParms{1, 2000 * 1000, 1000, 0, 0, 0}))));
             }
             // The result is ignored, since the send is meant to run out of time after 2 s. The
             // pause behind it gives the server time to get stuck.
             talvane_net::SendAll(sockets[0], calls, 2000);  // it stops taking them once the server is stuck
             std::this_thread::sleep_for(std::chrono::milliseconds(200));
         }},
        {"a read that waits a minute for its reply",
         [&](RunningServer& running, std::vector<talvane_net::Socket>& sockets) {
             ASSERT_TRUE(linked(running, sockets[0]));
             ASSERT_TRUE(talvane_net::SendAll(
                             sockets[0], Framed(EncodeCall(CoreCall(3, kDeviceRead, Encoded(DeviceReadParms{1, 100, 60000, 0, 0, 0})))),
                             kLongMs)
                             .Ok());
             ASSERT_TRUE(running.device.AwaitEmptyRead());
         }},
        {"a lock waited for a minute",
         [&](RunningServer& running, std::vector<talvane_net::Socket>& sockets) {
             ASSERT_TRUE(linked(running, sockets[0]));
             ASSERT_TRUE(linked(running, sockets[1]));
             std::string reply;
             // The first link takes the lock and keeps it; the second then asks with kWaitLock for
             // a minute. Waiting for one waiter makes sure the stop meets a call that stands in
             // line.
             ASSERT_TRUE(CallOn(sockets[0], CoreCall(3, kDeviceLock, Encoded(DeviceLockParms{1, 0, 0})), reply));
             ASSERT_TRUE(talvane_net::SendAll(
                             sockets[1], Framed(EncodeCall(CoreCall(3, kDeviceLock, Encoded(DeviceLockParms{2, kWaitLock, 60000})))),
                             kLongMs)
                             .Ok());
             ASSERT_TRUE(AwaitWaiters(running.service, 1));
         }},
        {"a record begun and not ended",
         [&](RunningServer& running, std::vector<talvane_net::Socket>& sockets) {
             ASSERT_TRUE(linked(running, sockets[0]));
             // 100 bytes are announced and 10 come. The server runs with its normal record time
             // here, so the stop must not wait for that to pass.
             ASSERT_TRUE(talvane_net::SendAll(sockets[0], Header(0x80000000u | 100) + "0123456789", kLongMs).Ok());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunningServer running;
        ASSERT_TRUE(running.listening);
        std::vector<talvane_net::Socket> sockets(2);
        c.setUp(running, sockets);
        const auto took = running.StopTime();
        if (RealTimeBounds()) {
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 100) << "ms to stop";
        }
        // Some cases use one of the two sockets. The other was never opened and is passed over.
        for (const talvane_net::Socket& socket : sockets)
            if (socket.IsOpen()) {
                EXPECT_TRUE(ClosedByServer(socket));
            }
    }
}

// --- the RPC client against a peer that answers late ----------------------------------------

// A peer that takes calls and answers each with the records made from the
// xids of the calls so far (nothing: no answer).
class CallPeer {
public:
    using Answer = std::function<std::string(const std::vector<std::uint32_t>& xids)>;

    CallPeer(int calls, Answer answer)
    {
        // Listening starts in the constructor and not in the thread, so Port is valid at once and
        // a client can connect before the thread gets to Accept.
        talvane_net::Listen("127.0.0.1", 0, m_listener);
        m_thread = std::thread([this, calls, answer] {
            talvane_net::Socket peer;
            if (!talvane_net::Accept(m_listener, kLongMs, peer).Ok())
                return;
            RecordReader reader;
            std::deque<std::string> records;
            std::vector<std::uint32_t> xids;
            char chunk[256];
            // Serves the given number of calls and then stops answering. Records already cut from
            // an earlier chunk are used before more is received, as two calls may arrive together.
            // An early return ends the thread, and with it the connection, so the client sees a
            // failure and not a hang.
            while (static_cast<int>(xids.size()) < calls) {
                while (records.empty()) {
                    std::size_t received = 0;
                    if (!talvane_net::Receive(peer, chunk, sizeof chunk, kLongMs, received).Ok() ||
                        !reader.Feed(chunk, received, records))
                        return;
                }
                RpcCall call;
                if (!DecodeCall(records.front(), call))
                    return;
                records.pop_front();
                xids.push_back(call.xid);
                talvane_net::SendAll(peer, answer(xids), kLongMs);
            }
            // Keeps the connection open after the last answer. Closing it right away would let a
            // client that waits for a reply see a lost connection instead of its time-out.
            ClosedByServer(peer);  // until the client has gone
        });
    }
    // The peer for a single call: with one call taken, the last xid is the one to answer.
    explicit CallPeer(std::function<std::string(std::uint32_t xid)> answer)
        : CallPeer(1, [answer](const std::vector<std::uint32_t>& xids) { return answer(xids.back()); })
    {
    }
    // Blocks until the thread has seen the client go or one of its waits has run out, so the
    // client should be closed by then. The join has to come before the members are destroyed,
    // because the thread uses the listener.
    ~CallPeer() { m_thread.join(); }
    unsigned short Port() const { return talvane_net::LocalPort(m_listener); }

private:
    talvane_net::Socket m_listener;
    std::thread m_thread;
};

TEST(RpcClientTest, AReplyWithAnotherXidIsNeverTakenAsTheAnswer)
{
    const std::string right = Words({42});
    // The records in front carry an xid one or two away from the call's, and results of 1 or 2, or
    // a refusal. Taking one of them would give the wrong results or an error instead of 42. Near 0
    // the subtraction wraps around, which still gives another xid.
    struct Case {
        const char* what;
        std::function<std::string(std::uint32_t)> before;  // what comes before the answer
    } cases[] = {
        {"a late success", [](std::uint32_t xid) { return Framed(AcceptedReply(xid - 1, AcceptStatus::Success, Words({1}))); }},
        {"a later one's", [](std::uint32_t xid) { return Framed(AcceptedReply(xid + 1, AcceptStatus::Success, Words({2}))); }},
        {"a late refusal", [](std::uint32_t xid) { return Framed(AcceptedReply(xid - 1, AcceptStatus::GarbageArguments)); }},
        {"a late denial", [](std::uint32_t xid) { return Framed(RpcVersionDenied(xid - 1)) + Framed(AuthDenied(xid - 2, AuthStatus::BadCredential)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both replies go out in one send, so the client may find them in the same chunk and must
        // go on to the second record without waiting for more data.
        CallPeer peer([&](std::uint32_t xid) {
            return c.before(xid) + Framed(AcceptedReply(xid, AcceptStatus::Success, right));
        });
        talvane_net::Resolver names;
        RpcClient client;
        ASSERT_TRUE(client.Connect(names, "127.0.0.1", peer.Port(), kLongMs).Ok());
        std::string results;
        const LinkResult result = client.Call(kCoreProgram, kVersion, kNull, "", kLongMs, results);
        EXPECT_TRUE(result.Ok()) << result.text;
        EXPECT_EQ(results, right);
        client.Close();
    }
}

// The reply to a call that timed out comes before the next call's: passed over.
TEST(RpcClientTest, TheLateReplyToACallThatTimedOutIsPassedOverByTheNext)
{
    // The first call gets no answer and times out. At the second call both replies come, the late
    // one with 1 in front of the right one with 2, so a client that took the next record for its
    // answer would return 1.
    CallPeer peer(2, [](const std::vector<std::uint32_t>& xids) {
        if (xids.size() == 1)
            return std::string();
        return Framed(AcceptedReply(xids[0], AcceptStatus::Success, Words({1}))) +
               Framed(AcceptedReply(xids[1], AcceptStatus::Success, Words({2})));
    });
    talvane_net::Resolver names;
    RpcClient client;
    ASSERT_TRUE(client.Connect(names, "127.0.0.1", peer.Port(), kLongMs).Ok());
    std::string results;
    EXPECT_EQ(client.Call(kCoreProgram, kVersion, kNull, "", kShortMs, results).status, LinkStatus::TimedOut);
    ASSERT_TRUE(client.IsOpen()) << "no record was under way";
    ASSERT_TRUE(client.Call(kCoreProgram, kVersion, kNull, "", kLongMs, results).Ok());
    EXPECT_EQ(results, Words({2}));
    client.Close();
}

TEST(RpcClientTest, TheAnswerThatRefusesTheCallIsSaidAndDropsTheConnection)
{
    // In these cases the peer did answer, but the client cannot work with it: the result is Lost
    // and not a time-out, and its text begins with the reason. In the last case the record is
    // marked as a reply but its state is 7, where 0 is accepted and 1 denied.
    struct Case {
        const char* what;
        std::function<std::string(std::uint32_t)> answer;
        const char* text;
    } cases[] = {
        {"denied", [](std::uint32_t xid) { return AuthDenied(xid, AuthStatus::RejectedCredential); }, "the call was denied"},
        {"no program", [](std::uint32_t xid) { return AcceptedReply(xid, AcceptStatus::ProgramUnavailable); },
         "the program is not served"},
        {"no version", [](std::uint32_t xid) { return AcceptedReply(xid, AcceptStatus::ProgramMismatch, "", 1, 1); },
         "the program version is not served"},
        {"no procedure", [](std::uint32_t xid) { return AcceptedReply(xid, AcceptStatus::ProcedureUnavailable); },
         "the procedure is not served"},
        {"garbage", [](std::uint32_t xid) { return AcceptedReply(xid, AcceptStatus::GarbageArguments); },
         "the arguments were not taken"},
        {"no reply", [](std::uint32_t xid) { return Words({xid, 1, 7}); }, "an answer that is no RPC reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallPeer peer([&](std::uint32_t xid) { return Framed(c.answer(xid)); });
        talvane_net::Resolver names;
        RpcClient client;
        ASSERT_TRUE(client.Connect(names, "127.0.0.1", peer.Port(), kLongMs).Ok());
        std::string results;
        const LinkResult result = client.Call(kCoreProgram, kVersion, kNull, "", kLongMs, results);
        EXPECT_EQ(result.status, LinkStatus::Lost);
        EXPECT_EQ(result.text.find(c.text), 0u) << result.text;
        EXPECT_FALSE(client.IsOpen());
    }
}

// --- the LAN face's link against a fake gateway ------------------------------------------

TEST(Vxi11LinkTest, EachFailureEndsWithinItsTimeOutAndTheNextCallWorksOnceTheGatewayBehaves)
{
    FakeGateway gateway;
    ASSERT_NE(gateway.Port(), 0);
    // What decides whether the link survives is the stream. After silence it stands between two
    // records, and after a VXI-11 error the reply was complete, so the link stays open. A time-out
    // inside an endless record leaves no way to find the next reply, so the link is closed, as it
    // is when the gateway closes.
    struct Case {
        const char* what;
        GatewayMode mode;
        std::int32_t error;
        LinkStatus status;
        bool stillOpen;
    } cases[] = {
        {"silent", GatewayMode::Silent, 0, LinkStatus::TimedOut, true},
        {"closing mid-reply", GatewayMode::Closing, 0, LinkStatus::Lost, false},
        {"a VXI-11 I/O time-out", GatewayMode::Erring, kIoTimeout, LinkStatus::DeviceError, true},
        {"a VXI-11 I/O error", GatewayMode::Erring, kIoError, LinkStatus::DeviceError, true},
        {"a record that never ends", GatewayMode::Endless, 0, LinkStatus::TimedOut, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gateway.SetMode(GatewayMode::Normal);
        talvane_net::Resolver names;
        Vxi11Link link;
        ASSERT_TRUE(link.Open(names, "127.0.0.1", gateway.Port(), "gpib0,4", kLongMs).Ok());
        std::size_t written = 0;
        ASSERT_TRUE(link.Write("*IDN?", kLongMs, written).Ok());
        // The mode changes between the write and the read, so link and query are in order and the
        // fault hits the read alone, with its 300 ms.
        gateway.SetMode(c.mode, c.error);
        std::string bytes;
        bool end = false;
        const LinkResult result = link.Read(100, kShortMs, bytes, end);
        EXPECT_EQ(result.status, c.status) << result.text;
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(link.IsOpen(), c.stillOpen);
        gateway.SetMode(GatewayMode::Normal);
        // Reopened just where the failure closed it. A link that stayed open has to work again as
        // it is, which would not be seen if each case opened a new one.
        if (!link.IsOpen()) {
            ASSERT_TRUE(link.Open(names, "127.0.0.1", gateway.Port(), "gpib0,4", kLongMs).Ok());
        }
        ASSERT_TRUE(link.Write("*IDN?", kLongMs, written).Ok());
        ASSERT_TRUE(link.Read(100, kLongMs, bytes, end).Ok());
        EXPECT_EQ(bytes, "ANSWER *IDN?\n");
        EXPECT_TRUE(end);
        link.Close(kLongMs);
    }
}

TEST(Vxi11LinkTest, ARefusedConnectionAPortMapperWithoutTheProgramAndAnUnknownDeviceAreSaid)
{
    FakeGateway gateway;
    // The system picks a free port, and the listener closes at the end of the block. Nothing
    // listens there afterwards, so a connection to it is refused at once instead of timing out.
    unsigned short closedPort = 0;
    {
        talvane_net::Socket listener;
        ASSERT_TRUE(talvane_net::Listen("127.0.0.1", 0, listener).Ok());
        closedPort = talvane_net::LocalPort(listener);
    }
    // With a core port given, the port mapper is not asked, so the 111 in the first and last case
    // plays no part. In the third case the port lookup is sent to the gateway's core channel,
    // which answers but not as a port mapper. The device that is missing is the one failure the
    // gateway itself reports, so it alone has an error code.
    struct Case {
        const char* what;
        unsigned short port;
        unsigned short portMapper;
        const char* device;
        LinkStatus status;
        std::int32_t error;
    } cases[] = {
        {"nothing listens", closedPort, 111, "inst0", LinkStatus::Lost, 0},
        {"no port mapper listens", 0, closedPort, "inst0", LinkStatus::Lost, 0},
        {"the port mapper is no port mapper", 0, gateway.Port(), "inst0", LinkStatus::Lost, 0},
        {"no device there", gateway.Port(), 111, "gpib0,9", LinkStatus::DeviceError, kDeviceNotAccessible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        talvane_net::Resolver names;
        Vxi11Link link;
        const LinkResult result = link.Open(names, "127.0.0.1", c.port, c.device, kLongMs, c.portMapper);
        EXPECT_EQ(result.status, c.status) << result.text;
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(link.IsOpen());
    }
}

TEST(Vxi11LinkTest, AWriteGoesInPartsOfTheGatewaysSizeEndWithTheLast)
{
    FakeGateway gateway;
    talvane_net::Resolver names;
    Vxi11Link link;
    ASSERT_TRUE(link.Open(names, "127.0.0.1", gateway.Port(), "inst0", kLongMs).Ok());
    // Cut at kMaxRecvSize this makes three writes: two full ones and one of 10 bytes. If an
    // earlier part carried END, the device would see several messages instead of one; written has
    // to be the sum over the parts.
    const std::string message(Vxi11Service::kMaxRecvSize * 2 + 10, 'x');
    std::size_t written = 0;
    ASSERT_TRUE(link.Write(message, kLongMs, written).Ok());
    EXPECT_EQ(written, message.size());
    EXPECT_EQ(gateway.Device().Messages(), std::vector<std::string>{message}) << "one message, at the last part's END";
}

}  // namespace
