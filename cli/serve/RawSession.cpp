// One raw message and its reply, as one exchange under the port's lock.

#include "RawSession.h"

#include <mutex>

namespace talvane_cli {

Answer RawSession::Line(const std::string& message)
{
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(m_port.Lock());
        if (m_port.Send(m_address, message))
            answer.bytes = m_port.TakeReply(m_address, kMostReply);
    }
    if (!answer.bytes.empty() && answer.bytes.back() != '\n')
        answer.bytes += '\n';
    return answer;
}

}  // namespace talvane_cli
