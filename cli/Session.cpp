// Opening, writing and reading through the calibration tool.

#include "Session.h"

#include <cstring>

namespace talvane_cli {
namespace {

constexpr int kReadSize = 101;     // what one read of the library delivers, with its NUL
constexpr int kMostParts = 64;     // a reply longer than 6400 bytes is cut there

}  // namespace

Session::~Session()
{
    if (m_open)
        m_tool.SysCloseGpib();
}

bool Session::Open(int address)
{
    m_tool.SET_Address(address, 0);
    m_open = m_tool.SysOpenGpib();
    return m_open;
}

bool Session::Write(const std::string& line) { return m_tool.SysWrite(line.c_str()); }

bool Session::Read(std::string& reply)
{
    reply.clear();
    for (int part = 0; part < kMostParts; ++part) {
        char buffer[kReadSize] = {};
        if (!m_tool.SysRead(buffer, kReadSize))
            return part > 0;
        const std::size_t length = std::strlen(buffer);
        reply.append(buffer, length);
        if (length < static_cast<std::size_t>(kReadSize - 1) || (length && buffer[length - 1] == '\n'))
            break;
    }
    if (!reply.empty() && reply.back() == '\n')
        reply.pop_back();
    return true;
}

}  // namespace talvane_cli
