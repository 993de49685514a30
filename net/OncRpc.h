#pragma once
// ONC RPC over TCP as VXI-11 uses it: the record marking that cuts a byte
// stream into records (each a run of fragments, a four-byte header giving a
// fragment's length and whether it is the record's last), and the call and
// reply messages with their headers, for the server's side and the client's.
//
// The record reader is bounded on both counts a peer controls: a fragment
// that announces more than kMostFragment bytes, or a record that grows past
// kMostRecord in all, is refused at its header, before any of its bytes are
// kept; the connection is then out of step and is to be closed.
// Credentials and verifiers are read and not checked, in the two flavours a
// VXI-11 client sends (AUTH_NONE and AUTH_UNIX, at most 400 bytes each, as
// RPC allows); a call with another flavour or a longer one is answered with
// RPC's authentication error. Calls and replies of ours carry AUTH_NONE.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace talvane_net {

constexpr std::size_t kMostFragment = 1024 * 1024;
constexpr std::size_t kMostRecord = 2 * 1024 * 1024;

class RecordReader {
public:
    explicit RecordReader(std::size_t mostFragment = kMostFragment, std::size_t mostRecord = kMostRecord)
        : m_mostFragment(mostFragment), m_mostRecord(mostRecord)
    {
    }

    // Takes the bytes that came; each record they complete is appended to
    // records. False once a header broke a bound; nothing more is taken then.
    bool Feed(const char* bytes, std::size_t count, std::deque<std::string>& records);
    // True while a record has begun and not ended (a header in part counts).
    bool InRecord() const { return m_headerBytes > 0 || m_inFragment || !m_record.empty() || m_continued; }
    bool Broken() const { return m_broken; }

private:
    bool Header(std::uint32_t word);

    std::size_t m_mostFragment;
    std::size_t m_mostRecord;
    std::uint32_t m_header = 0;
    std::size_t m_headerBytes = 0;
    bool m_inFragment = false;
    std::size_t m_fragmentLeft = 0;
    bool m_last = false;
    bool m_continued = false;  // an earlier fragment of the record has ended
    bool m_broken = false;
    std::string m_record;
};

// The record as one fragment (records of ours are far below the bound).
std::string Framed(const std::string& record);

// What a server answers a call that it cannot run.
enum class AcceptStatus : std::uint32_t {
    Success = 0,
    ProgramUnavailable = 1,
    ProgramMismatch = 2,
    ProcedureUnavailable = 3,
    GarbageArguments = 4,
    SystemError = 5,
};

// Why a server refuses a call's credential or verifier (RPC's auth_stat).
enum class AuthStatus : std::uint32_t {
    Ok = 0,
    BadCredential = 1,
    RejectedCredential = 2,
    BadVerifier = 3,
    RejectedVerifier = 4,
};

struct RpcCall {
    std::uint32_t xid = 0;
    std::uint32_t rpcVersion = 2;
    std::uint32_t program = 0;
    std::uint32_t version = 0;
    std::uint32_t procedure = 0;
    AuthStatus auth = AuthStatus::Ok;  // else the call is to be refused, and has no arguments
    std::string arguments;  // the XDR of the procedure's arguments
};

// False for a record that is no call: too short or a reply. A call of
// another RPC version than 2 decodes, for the server to refuse, and so does
// one whose credential or verifier is of another flavour than AUTH_NONE and
// AUTH_UNIX or longer than RPC allows (auth says which).
bool DecodeCall(const std::string& record, RpcCall& call);
std::string EncodeCall(const RpcCall& call);

struct RpcReply {
    std::uint32_t xid = 0;
    bool accepted = true;  // false: MSG_DENIED
    AuthStatus auth = AuthStatus::Ok;  // a denial's, when it is an authentication error
    AcceptStatus status = AcceptStatus::Success;
    std::uint32_t low = 0;   // the versions a mismatch names
    std::uint32_t high = 0;
    std::string results;     // the XDR of the results, on success
};

// False for a record that is no reply.
bool DecodeReply(const std::string& record, RpcReply& reply);
// An accepted reply: the results on success; low and high for ProgramMismatch.
std::string AcceptedReply(std::uint32_t xid, AcceptStatus status, const std::string& results = std::string(),
                          std::uint32_t low = 0, std::uint32_t high = 0);
// The denial of a call in another RPC version than 2.
std::string RpcVersionDenied(std::uint32_t xid);
// The denial of a call whose credential or verifier is refused.
std::string AuthDenied(std::uint32_t xid, AuthStatus why);

}  // namespace talvane_net
