// The call shape shared by the driver faces.

#include "CallShape.h"

namespace talvane_common {

DriverCall::DriverCall(const char* function, std::initializer_list<long> numbers)
{
    m_line.function = function;
    m_line.numbers = numbers;
}

DriverCall::DriverCall(const char* function, long descriptor, const std::string& bytes)
{
    m_line.function = function;
    m_line.numbers = {descriptor};
    m_line.hasBytes = true;
    m_line.bytes = bytes;
}

// The line is cut down to the request first, so a call made again from a recording starts without
// the recorded outcome.
DriverCall::DriverCall(const CallLine& request) : m_line(Request(request)) {}

// The count is left alone, so a count set before the failure is still published.
int DriverCall::Fail(int error)
{
    m_status = kErr | kCmpl;
    m_error = error;
    m_line.error = error;
    return m_status;
}

// Replaces the whole status, so bits given to AddStatus before this call are lost; add them
// afterwards.
int DriverCall::Done(int extraStatus)
{
    m_status = kCmpl | extraStatus;
    return m_status;
}

int DriverCall::Adopt(int status, int error, long count)
{
    m_status = status;
    m_error = error;
    m_count = count;
    // The line takes the error only with ERR set, while m_error keeps whatever the other driver
    // reported and Publish hands it on unchanged.
    m_line.error = (status & kErr) ? error : -1;
    return m_status;
}

void DriverCall::Received(const std::string& bytes)
{
    m_line.hasBytes = true;
    m_line.bytes = bytes;
}

void DriverCall::Publish(const StatusWords& words) const
{
    *words.ibsta = m_status;
    *words.iberr = m_error;
    *words.ibcntl = m_count;
}

std::string WrittenBytes(const void* buffer, long count)
{
    // Checked before the cast below, which would turn a negative count into a huge size.
    if (!buffer || count <= 0)
        return std::string();
    return std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
}

}  // namespace talvane_common
