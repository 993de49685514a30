// Record marking and the ONC RPC message headers.

#include "OncRpc.h"

#include "Xdr.h"

namespace talvane_net {
namespace {

// Cuts a TCP byte stream into RPC records and converts between records and call or reply
// structures. RecordReader keeps its state between calls of Feed, so a header or fragment may
// arrive in pieces of whatever size. The decoders fill a local structure and assign it at the end,
// so a false return leaves the caller's untouched. Arguments and results pass through as raw XDR,
// cut off behind the header or appended to it.
constexpr std::uint32_t kLastFragment = 0x80000000u;
constexpr std::uint32_t kRpcVersion = 2;
constexpr std::uint32_t kCallMessage = 0;
constexpr std::uint32_t kReplyMessage = 1;
constexpr std::uint32_t kAccepted = 0;
constexpr std::uint32_t kDenied = 1;
constexpr std::uint32_t kRpcMismatch = 0;
constexpr std::uint32_t kAuthError = 1;
constexpr std::uint32_t kAuthNone = 0;
constexpr std::uint32_t kAuthUnix = 1;
constexpr std::size_t kMostAuth = 400;

// Passes over a reply's verifier whatever its flavour; only a body that cannot be read within
// kMostAuth fails.
bool SkipAuth(XdrReader& reader)
{
    std::uint32_t flavour = 0;
    std::string body;
    return reader.U32(flavour) && reader.Opaque(body, kMostAuth);
}

// A call's credential or verifier: Ok when it is of a flavour served and
// within RPC's bound, else why not (rejected: another flavour; bad: over the
// bound or cut short); false when the record ends before its flavour.
bool CallAuth(XdrReader& reader, AuthStatus bad, AuthStatus rejected, AuthStatus& status)
{
    std::uint32_t flavour = 0;
    if (!reader.U32(flavour))
        return false;
    std::string body;
    // An unserved flavour leaves its body unread, so after any status but Ok the reader is not at
    // the next field and nothing more may be read from it.
    if (flavour != kAuthNone && flavour != kAuthUnix)
        status = rejected;
    else if (!reader.Opaque(body, kMostAuth))
        status = bad;
    else
        status = AuthStatus::Ok;
    return true;
}

void NoAuth(XdrWriter& writer)
{
    writer.U32(kAuthNone);
    writer.Opaque(std::string());
}

std::string Rest(const std::string& record, const XdrReader& reader)
{
    // Left counts the unread bytes: a 52-byte call with two empty AUTH_NONE fields has a 40-byte
    // header, so 12 are left and the copy starts at 40.
    return record.substr(record.size() - reader.Left());
}

}  // namespace

bool RecordReader::Header(std::uint32_t word)
{
    const std::size_t length = word & ~kLastFragment;
    // Subtracting cannot wrap, because each fragment let in fits in what the record has left. With
    // the default bounds, two fragments of 1 MiB fill a record and a third is refused unless it is
    // empty.
    if (length > m_mostFragment || length > m_mostRecord - m_record.size()) {
        m_broken = true;
        m_record.clear();
        m_record.shrink_to_fit();
        return false;
    }
    m_last = (word & kLastFragment) != 0;
    m_fragmentLeft = length;
    // Set for a length of zero too, so that Feed still ends the fragment and, if it is the last,
    // the record.
    m_inFragment = true;
    return true;
}

bool RecordReader::Feed(const char* bytes, std::size_t count, std::deque<std::string>& records)
{
    std::size_t at = 0;
    while (!m_broken) {
        if (m_inFragment && m_fragmentLeft > 0) {
            if (at == count)
                break;
            const std::size_t take = count - at < m_fragmentLeft ? count - at : m_fragmentLeft;
            m_record.append(bytes + at, take);
            at += take;
            m_fragmentLeft -= take;
        }
        // Comes before the check for more input, so a fragment completed by the final byte of this
        // call, or an empty one, is ended now and not at the next Feed.
        if (m_inFragment && m_fragmentLeft == 0) {
            m_inFragment = false;
            // Keeps InRecord true between two fragments, even when those so far were empty and
            // m_record holds nothing.
            m_continued = !m_last;
            if (m_last) {
                records.push_back(std::move(m_record));
                m_record.clear();
            }
            continue;
        }
        if (at == count)
            break;
        // The header is big-endian: 80 00 00 28 becomes 0x80000028, a last fragment of 40 bytes.
        // The cast keeps a negative char from spreading its sign over the bytes already read.
        m_header = (m_header << 8) | static_cast<unsigned char>(bytes[at++]);
        if (++m_headerBytes == 4) {
            m_headerBytes = 0;
            // The result can be ignored: a refusal sets m_broken, which ends the loop.
            Header(m_header);
            m_header = 0;
        }
    }
    return !m_broken;
}

std::string Framed(const std::string& record)
{
    XdrWriter header;
    // The size shares its word with the flag, so a record has to stay below 2 GiB.
    header.U32(kLastFragment | static_cast<std::uint32_t>(record.size()));
    return header.Take() + record;
}

bool DecodeCall(const std::string& record, RpcCall& call)
{
    XdrReader reader(record);
    std::uint32_t type = 0;
    RpcCall read;
    if (!reader.U32(read.xid) || !reader.U32(type) || type != kCallMessage || !reader.U32(read.rpcVersion))
        return false;
    // What follows the version is not read; the xid is enough for RpcVersionDenied.
    if (read.rpcVersion != kRpcVersion) {
        call = std::move(read);
        return true;
    }
    if (!(reader.U32(read.program) && reader.U32(read.version) && reader.U32(read.procedure) &&
          CallAuth(reader, AuthStatus::BadCredential, AuthStatus::RejectedCredential, read.auth)))
        return false;
    // The verifier is read only behind an accepted credential; otherwise the reader stands in the
    // wrong place and the credential's status would be overwritten.
    if (read.auth == AuthStatus::Ok &&
        !CallAuth(reader, AuthStatus::BadVerifier, AuthStatus::RejectedVerifier, read.auth))
        return false;
    if (read.auth == AuthStatus::Ok)
        read.arguments = Rest(record, reader);
    call = std::move(read);
    return true;
}

std::string EncodeCall(const RpcCall& call)
{
    XdrWriter writer;
    writer.U32(call.xid);
    writer.U32(kCallMessage);
    writer.U32(call.rpcVersion);
    writer.U32(call.program);
    writer.U32(call.version);
    writer.U32(call.procedure);
    NoAuth(writer);
    NoAuth(writer);
    return writer.Take() + call.arguments;
}

bool DecodeReply(const std::string& record, RpcReply& reply)
{
    XdrReader reader(record);
    std::uint32_t type = 0;
    std::uint32_t state = 0;
    RpcReply read;
    if (!reader.U32(read.xid) || !reader.U32(type) || type != kReplyMessage || !reader.U32(state))
        return false;
    if (state == kDenied) {
        std::uint32_t why = 0;
        read.accepted = false;
        std::uint32_t auth = 0;
        // A version mismatch carries two more words and an authentication error one; a reason
        // above these is no reply.
        if (!reader.U32(why) || (why == kRpcMismatch && !(reader.U32(read.low) && reader.U32(read.high))) ||
            (why == kAuthError && !reader.U32(auth)) || why > kAuthError)
            return false;
        // Stays Ok for a version mismatch, so a denial is told by accepted, not by auth.
        read.auth = static_cast<AuthStatus>(auth);
        reply = read;
        return true;
    }
    std::uint32_t status = 0;
    // The upper bound keeps the cast within AcceptStatus, whose value RpcClient::Call uses as an
    // index.
    if (state != kAccepted || !SkipAuth(reader) || !reader.U32(status) ||
        status > static_cast<std::uint32_t>(AcceptStatus::SystemError))
        return false;
    read.status = static_cast<AcceptStatus>(status);
    if (read.status == AcceptStatus::ProgramMismatch && !(reader.U32(read.low) && reader.U32(read.high)))
        return false;
    if (read.status == AcceptStatus::Success)
        read.results = Rest(record, reader);
    reply = std::move(read);
    return true;
}

std::string AcceptedReply(std::uint32_t xid, AcceptStatus status, const std::string& results, std::uint32_t low,
                          std::uint32_t high)
{
    XdrWriter writer;
    writer.U32(xid);
    writer.U32(kReplyMessage);
    writer.U32(kAccepted);
    NoAuth(writer);
    writer.U32(static_cast<std::uint32_t>(status));
    if (status == AcceptStatus::ProgramMismatch) {
        writer.U32(low);
        writer.U32(high);
    }
    return status == AcceptStatus::Success ? writer.Take() + results : writer.Take();
}

std::string RpcVersionDenied(std::uint32_t xid)
{
    XdrWriter writer;
    writer.U32(xid);
    writer.U32(kReplyMessage);
    writer.U32(kDenied);
    writer.U32(kRpcMismatch);
    writer.U32(kRpcVersion);
    writer.U32(kRpcVersion);
    return writer.Take();
}

std::string AuthDenied(std::uint32_t xid, AuthStatus why)
{
    XdrWriter writer;
    writer.U32(xid);
    writer.U32(kReplyMessage);
    writer.U32(kDenied);
    writer.U32(kAuthError);
    writer.U32(static_cast<std::uint32_t>(why));
    return writer.Take();
}

}  // namespace talvane_net
