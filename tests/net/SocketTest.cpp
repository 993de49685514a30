// The TCP sockets the LAN face and the talvane server share, on 127.0.0.1
// with ports the system picks: bytes both ways, each kind of wait ending at its
// time-out, a refused connection, a peer that goes away (and no SIGPIPE when
// sending to it), and the host:port settings split into their parts; an
// address moved to another port (the port in network byte order, for IPv4
// and IPv6 alike), and the resolver's kept addresses at each port asked, over
// IPv6's loopback as well. The time-outs are real but short; no test asserts
// how long a wait took.

#include <net/HostPort.h>
#include <net/Resolver.h>
#include <net/Socket.h>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace talvane_net {
namespace {

constexpr long kShort = 20;   // a wait that is to end at its time-out
constexpr long kLong = 5000;  // a wait that is to end long before it

// A listener on 127.0.0.1 with one connection made to it and taken.
struct Pair {
    Socket listener;
    Socket client;
    Socket server;

    // Connects before accepting on the same thread, which works because the system completes the
    // handshake and queues the connection until Accept takes it. The checks are EXPECT because
    // GoogleTest's ASSERT returns from the function and cannot be used in a constructor, so a test
    // goes on even with a pair that failed to connect.
    Pair()
    {
        const SocketResult listening = Listen("127.0.0.1", 0, listener);
        EXPECT_TRUE(listening.Ok()) << listening.text;
        const SocketResult connected = Connect("127.0.0.1", LocalPort(listener), kLong, client);
        EXPECT_TRUE(connected.Ok()) << connected.text;
        const SocketResult accepted = Accept(listener, kLong, server);
        EXPECT_TRUE(accepted.Ok()) << accepted.text;
    }
};

// Makes a single Receive of at most room bytes and returns just those that came. A time-out and a
// closed peer both give an empty text, so the caller has to look at result to tell them apart.
std::string ReceiveText(const Socket& socket, std::size_t room, long timeoutMs, SocketResult& result)
{
    std::string bytes(room, '\0');
    std::size_t received = 0;
    result = Receive(socket, &bytes[0], room, timeoutMs, received);
    bytes.resize(received);
    return bytes;
}

TEST(Socket, CarriesBytesBothWaysOnAPortTheSystemPicked)
{
    Pair pair;
    ASSERT_NE(LocalPort(pair.listener), 0);
    // The length is given because the text holds a zero byte, where a plain C string would end:
    // six characters of query, the zero and 0xff make 8.
    ASSERT_TRUE(SendAll(pair.client, std::string("*IDN?\n\0\xff", 8), kLong).Ok());
    SocketResult result;
    std::string got;
    // TCP may deliver the 8 bytes in pieces, so each pass asks for the remainder. The comma
    // expression appends what came and then tests the result, which ends the loop on a time-out or
    // a close.
    while (got.size() < 8 && (got += ReceiveText(pair.server, 8 - got.size(), kLong, result), result.Ok())) {
    }
    EXPECT_EQ(got, std::string("*IDN?\n\0\xff", 8));
    ASSERT_TRUE(SendAll(pair.server, "SIM\n", kLong).Ok());
    EXPECT_EQ(ReceiveText(pair.client, 100, kLong, result), "SIM\n");
    EXPECT_TRUE(result.Ok()) << result.text;
}

TEST(Socket, ReceiveGivesTimedOutWithNothingWhenThePeerSendsNothing)
{
    Pair pair;
    SocketResult result;
    EXPECT_EQ(ReceiveText(pair.client, 100, kShort, result), "");
    EXPECT_EQ(result.status, SocketStatus::TimedOut);
    EXPECT_FALSE(result.text.empty());
    EXPECT_FALSE(PeerHasClosed(pair.client));
}

TEST(Socket, ReceiveGivesClosedOnceThePeerHasGoneAndItsBytesAreTaken)
{
    Pair pair;
    ASSERT_TRUE(SendAll(pair.server, "last", kLong).Ok());
    // The four bytes were sent before the close, so the client has them to read ahead of the end
    // of the stream. PeerHasClosed has to stay false until they are taken, or a caller relying on
    // it could drop a last reply.
    pair.server.Close();
    SocketResult result;
    EXPECT_FALSE(PeerHasClosed(pair.client)) << "bytes are still waiting";
    EXPECT_EQ(ReceiveText(pair.client, 100, kLong, result), "last");
    EXPECT_EQ(ReceiveText(pair.client, 100, kLong, result), "");
    EXPECT_EQ(result.status, SocketStatus::Closed);
    EXPECT_TRUE(PeerHasClosed(pair.client));
}

TEST(Socket, ConnectToAPortNobodyListensOnIsRefused)
{
    // The inner scope closes the listener and leaves a port number that nobody listens on any
    // more.
    unsigned short port = 0;
    {
        Socket listener;
        ASSERT_TRUE(Listen("127.0.0.1", 0, listener).Ok());
        port = LocalPort(listener);
    }
    Socket client;
    const SocketResult result = Connect("127.0.0.1", port, kLong, client);
    EXPECT_EQ(result.status, SocketStatus::Refused) << result.text;
    EXPECT_FALSE(client.IsOpen());
    EXPECT_NE(result.text.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << result.text;
}

TEST(Socket, ConnectToAHostThatDoesNotResolveFails)
{
    Socket client;
    // The .invalid domain is reserved and never resolves, so the failure comes from the name
    // lookup. It gives Failed, where a host that turns the connection down gives Refused.
    const SocketResult result = Connect("no-such-host.invalid", 1234, kLong, client);
    EXPECT_EQ(result.status, SocketStatus::Failed);
    EXPECT_NE(result.text.find("no-such-host.invalid"), std::string::npos) << result.text;
}

TEST(Socket, AcceptGivesTimedOutWhenNobodyConnects)
{
    Socket listener;
    ASSERT_TRUE(Listen("127.0.0.1", 0, listener).Ok());
    Socket accepted;
    EXPECT_EQ(Accept(listener, kShort, accepted).status, SocketStatus::TimedOut);
    EXPECT_FALSE(accepted.IsOpen());
}

TEST(Socket, ListenOnAPortInUseFails)
{
    Socket first;
    ASSERT_TRUE(Listen("127.0.0.1", 0, first).Ok());
    Socket second;
    const SocketResult result = Listen("127.0.0.1", LocalPort(first), second);
    EXPECT_EQ(result.status, SocketStatus::Failed);
    EXPECT_FALSE(second.IsOpen());
}

TEST(Socket, WaitReadableListsTheSocketsWithSomethingToRead)
{
    Pair one;
    Pair two;
    std::vector<std::size_t> ready;
    // The answers in ready are positions in this list: 0 and 1 are the accepted ends of the two
    // pairs, 2 is a listener. Bytes sent from two.client therefore make position 1 readable.
    const std::vector<const Socket*> sockets = {&one.server, &two.server, &one.listener};
    EXPECT_EQ(WaitReadable(sockets, kShort, ready).status, SocketStatus::TimedOut);
    EXPECT_TRUE(ready.empty());

    ASSERT_TRUE(SendAll(two.client, "x", kLong).Ok());
    ASSERT_TRUE(WaitReadable(sockets, kLong, ready).Ok());
    EXPECT_EQ(ready, std::vector<std::size_t>{1});

    // A connection waiting to be taken, and the end of a stream, are readable too.
    Socket third;
    ASSERT_TRUE(Connect("127.0.0.1", LocalPort(one.listener), kLong, third).Ok());
    one.client.Close();
    ASSERT_TRUE(WaitReadable({&one.server, &one.listener}, kLong, ready).Ok());
    // A wait may return when only one of the two events has arrived. Neither is consumed here, so
    // both stay readable, and waiting again gives the later one time to appear. A failed wait ends
    // the loop and leaves the comparison to fail.
    while (ready.size() < 2 && WaitReadable({&one.server, &one.listener}, kLong, ready).Ok()) {
    }
    EXPECT_EQ(ready, (std::vector<std::size_t>{0, 1}));
}

TEST(Socket, SendingToAPeerThatWentAwayGivesClosedAndNoSignal)
{
    Pair pair;
    pair.server.Close();
    // Keeps the last send's outcome for the check after the loop. With at most 200 sends and 5 ms
    // of sleep after each, the sleeps add up to about a second before a close that is never
    // reported fails the test.
    SocketResult result;
    // The first bytes may still be taken by the system; its reset ends the
    // connection shortly after.
    for (int i = 0; i < 200 && (result = SendAll(pair.client, "*IDN?\n", kLong)).Ok(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(result.status, SocketStatus::Closed) << result.text;
}

TEST(Socket, SendAllGivesTimedOutWhenThePeerStopsReading)
{
    Pair pair;
    const std::string lots(32u << 20, 'x');  // more than both buffers of a loopback connection
    const SocketResult result = SendAll(pair.client, lots, kShort * 5);
    EXPECT_EQ(result.status, SocketStatus::TimedOut) << result.text;
}

// A send that times out midway has already put part of its bytes on the stream. A caller can know
// where the stream stands only if the count is exact, so the test reads the bytes back at the
// other end.
TEST(Socket, SendAllSaysHowManyBytesWentWhenThePeerStopsReading)
{
    Pair pair;
    const std::string lots(32u << 20, 'x');
    std::size_t sent = 0;
    EXPECT_EQ(SendAll(pair.client, lots.data(), lots.size(), kShort * 5, sent).status, SocketStatus::TimedOut);
    EXPECT_GT(sent, 0u) << "the system's buffers took some";
    EXPECT_LT(sent, lots.size());
    // What went is what the peer receives, to the byte.
    std::size_t taken = 0;
    std::vector<char> chunk(1 << 16);
    SocketResult result;
    // Reads in pieces of up to 65536 bytes until the reported number is reached; a count that is
    // too high makes a Receive time out here.
    while (taken < sent) {
        std::size_t received = 0;
        result = Receive(pair.server, chunk.data(), chunk.size(), kLong, received);
        ASSERT_TRUE(result.Ok()) << result.text;
        taken += received;
    }
    EXPECT_EQ(taken, sent);
    std::size_t received = 0;
    // A count that is too low would leave bytes to read, so a time-out here shows that the stream
    // is drained. The next send shows that the connection outlives the timed-out one, and that
    // sent is set anew to 6 and not added to.
    EXPECT_EQ(Receive(pair.server, chunk.data(), chunk.size(), kShort, received).status, SocketStatus::TimedOut);
    EXPECT_TRUE(SendAll(pair.client, "*IDN?\n", 6, kLong, sent).Ok());
    EXPECT_EQ(sent, 6u);
}

// A socket option as the system reports it.
int Option(const Socket& socket, int level, int name)
{
    // Stays zero if getsockopt fails, so a caller's check for a nonzero option fails too.
    int value = 0;
    socklen_t length = sizeof value;
#if defined(_WIN32)
    getsockopt(static_cast<SOCKET>(socket.Native()), level, name, reinterpret_cast<char*>(&value), &length);
#else
    getsockopt(socket.Native(), level, name, &value, &length);
#endif
    return value;
}

TEST(Socket, ConnectedSocketsSendAtOnceOnBothSidesAndAreNotInherited)
{
    Pair pair;
    // One socket comes from Connect and the other from Accept, so the options have to be set on
    // both paths.
    for (const Socket* socket : {&pair.client, &pair.server}) {
        SCOPED_TRACE(socket == &pair.client ? "connected" : "accepted");
        EXPECT_NE(Option(*socket, IPPROTO_TCP, TCP_NODELAY), 0) << "a small message waits for no acknowledgement";
#if !defined(_WIN32)
        EXPECT_NE(fcntl(socket->Native(), F_GETFD) & FD_CLOEXEC, 0) << "a program the host starts gets no copy";
        EXPECT_NE(fcntl(socket->Native(), F_GETFL) & O_NONBLOCK, 0);
#endif
    }
#if !defined(_WIN32)
    EXPECT_NE(fcntl(pair.listener.Native(), F_GETFD) & FD_CLOEXEC, 0);
#endif
}

TEST(Socket, ShutdownEndsTheStreamForThePeer)
{
    Pair pair;
    // Unlike Close, Shutdown keeps the handle: the client's IsOpen stays true while the peer reads
    // the end of the stream.
    pair.client.Shutdown();
    EXPECT_TRUE(pair.client.IsOpen());
    SocketResult result;
    EXPECT_EQ(ReceiveText(pair.server, 10, kLong, result), "");
    EXPECT_EQ(result.status, SocketStatus::Closed);
}

TEST(Socket, OperationsOnAClosedSocketGiveClosed)
{
    Socket none;
    std::size_t received = 0;
    char byte = 0;
    EXPECT_EQ(SendAll(none, "x", kShort).status, SocketStatus::Closed);
    EXPECT_EQ(Receive(none, &byte, 1, kShort, received).status, SocketStatus::Closed);
    EXPECT_TRUE(PeerHasClosed(none));
    EXPECT_EQ(LocalPort(none), 0);
}

// One settings text and what SplitHostPort is to make of it. Where ok is false, host and port are
// fillers that are not compared.
struct HostPortCase {
    std::string text;
    bool ok;
    std::string host;
    unsigned short port;  // the default is 1234
};

// The port variable goes in holding the default, 1234, and keeps it when the text names none. An
// IPv6 address needs brackets to carry a port; without them, as in fe80::1, the whole text is the
// host. Port 0, ports above 65535, signs, spaces, trailing letters and a colon with nothing after
// it are refused, and a refusal leaves host as it was.
TEST(SplitHostPort, TakesAHostWithOrWithoutAPortAndRefusesTheRest)
{
    const HostPortCase cases[] = {
        {"192.168.0.20:1234", true, "192.168.0.20", 1234},
        {"adapter.lab:5025", true, "adapter.lab", 5025},
        {"adapter.lab", true, "adapter.lab", 1234},
        {"127.0.0.1:65535", true, "127.0.0.1", 65535},
        {"127.0.0.1:1", true, "127.0.0.1", 1},
        {"[::1]:5025", true, "::1", 5025},
        {"[::1]", true, "::1", 1234},
        {"fe80::1", true, "fe80::1", 1234},
        {"", false, "", 0},
        {":1234", false, "", 0},
        {"adapter:", false, "", 0},
        {"adapter:0", false, "", 0},
        {"adapter:65536", false, "", 0},
        {"adapter:99999999999999999999", false, "", 0},
        {"adapter:12a", false, "", 0},
        {"adapter:-1", false, "", 0},
        {"adapter: 80", false, "", 0},
        {"[::1]5025", false, "", 0},
        {"[::1", false, "", 0},
        {"[]:80", false, "", 0},
        {"[::1]:", false, "", 0},
    };
    for (const HostPortCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host = "unchanged";
        unsigned short port = 1234;
        std::string why;
        EXPECT_EQ(SplitHostPort(c.text, host, port, why), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_EQ(host, "unchanged");
            EXPECT_FALSE(why.empty());
        }
    }
}

// The port of a system socket address: the two bytes after the family, in
// network byte order (high byte first), in sockaddr_in and sockaddr_in6 alike.
unsigned PortOf(const Endpoint& endpoint)
{
    EXPECT_GE(endpoint.address.size(), 4u);
    // For port 0x1234 the bytes are 0x12 and 0x34, giving 18 * 256 + 52 = 4660; in the wrong order
    // they would give 13330. The size is tested again because EXPECT reports a short address but
    // goes on.
    return endpoint.address.size() < 4 ? 0 : endpoint.address[2] * 256u + endpoint.address[3];
}

TEST(Endpoint, AtPortPutsThePortInNetworkByteOrderAndLeavesTheAddress)
{
    for (const char* host : {"127.0.0.1", "::1"}) {
        std::vector<Endpoint> found;
        const SocketResult looked = LookUp(host, 80, found);
        ASSERT_TRUE(looked.Ok()) << looked.text;
        ASSERT_FALSE(found.empty());
        // Ports with two different bytes show up a swap: 0x0102 is 258, reversed 513. 65535 reads
        // the same either way and tests the upper end, and 80 is the port the address already has.
        for (unsigned port : {0x1234u, 0x0102u, 1u, 65535u, 80u}) {
            SCOPED_TRACE(std::string(host) + " port " + std::to_string(port));
            const Endpoint moved = AtPort(found[0], static_cast<unsigned short>(port));
            EXPECT_EQ(moved.family, found[0].family);
            EXPECT_EQ(moved.type, found[0].type);
            EXPECT_EQ(moved.protocol, found[0].protocol);
            EXPECT_EQ(PortOf(moved), port);
            ASSERT_EQ(moved.address.size(), found[0].address.size());
            for (std::size_t i = 0; i < moved.address.size(); ++i) {
                if (i != 2 && i != 3) {
                    EXPECT_EQ(moved.address[i], found[0].address[i]) << "byte " << i;
                }
            }
        }
    }
}

TEST(Endpoint, LookUpGivesTheAddressAtThePortAsked)
{
    for (const char* host : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(host);
        std::vector<Endpoint> found;
        ASSERT_TRUE(LookUp(host, 0x1234, found).Ok());
        ASSERT_FALSE(found.empty());
        for (const Endpoint& endpoint : found)
            EXPECT_EQ(PortOf(endpoint), 0x1234u);
    }
}

TEST(Resolver, KeptAddressesOfAHostServeEachPortAskedInNetworkByteOrder)
{
    for (const char* host : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(host);
        Resolver names;
        std::vector<Endpoint> endpoints;
        // This lookup fills the resolver and has the long time-out; the ones after it ask for
        // other ports with only 20 ms.
        ASSERT_TRUE(names.Resolve(host, 111, kLong, endpoints).Ok());
        ASSERT_FALSE(endpoints.empty());
        EXPECT_EQ(PortOf(endpoints[0]), 111u);
        // 111 comes round again at the end, since serving the ports in between must not spoil the
        // kept addresses.
        for (unsigned port : {0x1234u, 0x0102u, 111u}) {
            SCOPED_TRACE(port);
            ASSERT_TRUE(names.Resolve(host, static_cast<unsigned short>(port), kShort, endpoints).Ok())
                << "the kept addresses answer at once";
            ASSERT_FALSE(endpoints.empty());
            for (const Endpoint& endpoint : endpoints)
                EXPECT_EQ(PortOf(endpoint), port);
        }
    }
}

TEST(Socket, ConnectsOverIPv6ToTheListenerAtThePortItReads)
{
    Socket listener;
    const SocketResult listening = Listen("::1", 0, listener);
    ASSERT_TRUE(listening.Ok()) << listening.text;
    const unsigned short port = LocalPort(listener);
    ASSERT_NE(port, 0);
    // Through a resolver that has the host's addresses from another port.
    Resolver names;
    std::vector<Endpoint> endpoints;
    // The XOR flips the lowest bit of both port bytes, for example 0xC350 to 0xC251, so the kept
    // port differs from the listener's in each byte. If Connect used it in place of the port it is
    // given, it would not reach this listener.
    ASSERT_TRUE(names.Resolve("::1", static_cast<unsigned short>(port ^ 0x0101), kLong, endpoints).Ok());
    Socket client;
    const SocketResult connected = Connect(names, "::1", port, kLong, client);
    ASSERT_TRUE(connected.Ok()) << connected.text;
    Socket server;
    ASSERT_TRUE(Accept(listener, kLong, server).Ok());
    ASSERT_TRUE(SendAll(client, "*IDN?\n", kLong).Ok());
    SocketResult result;
    EXPECT_EQ(ReceiveText(server, 100, kLong, result), "*IDN?\n");
}

TEST(Socket, ConnectToTriesEachAddressInTurnUntilOneAnswers)
{
    Socket listener;
    ASSERT_TRUE(Listen("127.0.0.1", 0, listener).Ok());
    const unsigned short port = LocalPort(listener);
    std::vector<Endpoint> refusing;
    std::vector<Endpoint> answering;
    ASSERT_TRUE(LookUp("::1", port, refusing).Ok());  // nobody listens on ::1 at that port
    ASSERT_TRUE(LookUp("127.0.0.1", port, answering).Ok());
    // The refusing address goes first, so ConnectTo can succeed only by going on past it to the
    // second one.
    std::vector<Endpoint> both = refusing;
    both.insert(both.end(), answering.begin(), answering.end());
    Socket client;
    const SocketResult connected = ConnectTo(both, "adapter.lab", port, kLong, client);
    EXPECT_TRUE(connected.Ok()) << connected.text;
    EXPECT_TRUE(client.IsOpen());

    Socket none;
    // With no address to try nobody can refuse, so the status is Failed; the name and port passed
    // along appear in the text.
    const SocketResult nothing = ConnectTo({}, "adapter.lab", port, kLong, none);
    EXPECT_EQ(nothing.status, SocketStatus::Failed);
    EXPECT_NE(nothing.text.find("adapter.lab:" + std::to_string(port)), std::string::npos) << nothing.text;
    EXPECT_FALSE(none.IsOpen());
}

TEST(Socket, ConnectionRefusedOverIPv6NamesTheAddressInBrackets)
{
    Socket listener;
    ASSERT_TRUE(Listen("::1", 0, listener).Ok());
    const unsigned short port = LocalPort(listener);
    listener.Close();  // nobody listens there now
    Socket client;
    const SocketResult result = Connect("::1", port, kLong, client);
    EXPECT_EQ(result.status, SocketStatus::Refused) << result.text;
    // The brackets keep the port's colon apart from those of the address, in the form that
    // SplitHostPort takes.
    EXPECT_NE(result.text.find("[::1]:" + std::to_string(port)), std::string::npos) << result.text;
    EXPECT_FALSE(client.IsOpen());
}

}  // namespace
}  // namespace talvane_net
