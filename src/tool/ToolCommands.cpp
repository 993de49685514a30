// The tool's command mechanisms over its manager.

#include "ToolCommands.h"

#include <src/gpib/GpibManager.h>
#include <src/platform/CLocale.h>

#include <cstdarg>

namespace talvane {
namespace tool {
namespace {

// Compose and SendTested each open their own va_list and pass it here, since a variadic function
// cannot forward its "..." directly.
bool ComposeV(CTalvaneTool& tool, const char* format, va_list args)
{
    return VFormatLine(tool.m_pszCmdBuf, CTalvaneTool::kCmdBufSize, format, args);
}

}  // namespace

bool Fail(CTalvaneTool& tool, unsigned int code)
{
    // Nothing here resets the code on success, so it outlasts later good calls; GSM_SetModeTest
    // reads it after its writes.
    tool.m_uiGpibFailCode = code;
    return false;
}

bool Compose(CTalvaneTool& tool, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool composed = ComposeV(tool, format, args);
    va_end(args);
    return composed;
}

bool Write(CTalvaneTool& tool, const char* line) { return tool.m_pGpibManager->SysWrite(line); }

bool WriteTested(CTalvaneTool& tool, const char* line)
{
    return Write(tool, line) || Fail(tool, kWriteFail);
}

bool SendTested(CTalvaneTool& tool, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool composed = ComposeV(tool, format, args);
    va_end(args);
    // After a refused composition the buffer still holds the previous text, so it must not be
    // written.
    return composed ? WriteTested(tool, tool.m_pszCmdBuf) : Fail(tool, kWriteFail);
}

bool ReadTested(CTalvaneTool& tool, char* buffer, int size)
{
    return tool.m_pGpibManager->SysRead(buffer, size) || Fail(tool, kReadFail);
}

bool ReadIntoCmdBuf(CTalvaneTool& tool) { return ReadTested(tool, tool.m_pszCmdBuf, CTalvaneTool::kCmdBufSize); }

bool ToolLink::Write(const char* line)
{
    // The "%s" keeps a percent sign in the line from being taken as a conversion; this route also
    // limits the line to the command buffer's size.
    return m_lines == Lines::ThroughCmdBuf ? SendTested(m_tool, "%s", line) : WriteTested(m_tool, line);
}

bool ToolLink::Query(const char* line, char* reply, int count)
{
    return m_tool.m_pGpibManager->SysQueryLen(line, reply, count) || Fail(m_tool, kReadFail);
}

bool ToolBand(CTalvaneTool& tool, unsigned int band)
{
    constexpr unsigned int kHighestBandCode = 7;
    // Callers index their band tables with kToolBandCount rows straight after a true result, so
    // this bound must match them.
    if (band < kToolBandCount)
        return true;
    // Band 5 records 241; band 8 leaves any earlier code standing.
    return band <= kHighestBandCode ? RefuseUnsupported(tool) : false;
}

bool AcceptQuietly() { return true; }

bool RefuseUnsupported(CTalvaneTool& tool) { return Fail(tool, kNotSupported); }

}  // namespace tool
}  // namespace talvane
