#pragma once
// The few mechanisms every command of the calibration tool is made of: compose
// a line in the tool's 100-byte command buffer, write it with or without
// recording fail code 2, read a reply recording fail code 3, and the fail codes
// the tool records itself.

#include <talvane/Export.h>
#include <talvane/TalvaneTool.h>

#include <src/exchange/Link.h>

namespace talvane {
namespace tool {

// Fail codes recorded by the tool. Codes 19 and up have no text.
enum FailCode : unsigned int {
    kPass = 0,
    kCantOpenGpib = 1,
    kWriteFail = 2,
    kReadFail = 3,
    kGsmPowTimeout = 15,
    kNoEdgeOption = 19,
    kNotSupported = 241,
    kModeOutOfRange = 243,
};

// The fixed text of a fail code (codes 0 to 18), null for a code without one.
const char* FailText(unsigned int code);

// Records the code and gives false, the result of every failing member.
bool Fail(CTalvaneTool& tool, unsigned int code);

// printf-style into the command buffer, numbers in the C locale. False, buffer
// unchanged, when the line and its NUL do not fit in 100 bytes or a number in
// it is not finite.
bool Compose(CTalvaneTool& tool, const char* format, ...) TALVANE_PRINTF_FORMAT(2, 3);

// A write whose result the caller goes on without.
bool Write(CTalvaneTool& tool, const char* line);
// A write whose failure records fail code 2.
bool WriteTested(CTalvaneTool& tool, const char* line);
// Composes the line in the command buffer and writes it; records fail code 2
// when the line could not be composed or written.
bool SendTested(CTalvaneTool& tool, const char* format, ...) TALVANE_PRINTF_FORMAT(2, 3);
// Reads a reply cut to size - 1 characters and a NUL; a failed read records
// fail code 3 and leaves the buffer as it was.
bool ReadTested(CTalvaneTool& tool, char* buffer, int size);
// Reads the reply into the command buffer, as ReadTested.
bool ReadIntoCmdBuf(CTalvaneTool& tool);

// The tool's link for the exchanges with the tester: writes as WriteTested
// (or, for lines the tool composes, as SendTested, through the command
// buffer), plain reads as ReadTested. The tool's own exchanges ask no query;
// one that fails would record fail code 3.
class ToolLink {
public:
    enum class Lines { AsGiven, ThroughCmdBuf };
    ToolLink(CTalvaneTool& tool, Lines lines) : m_tool(tool), m_lines(lines) {}

    bool Write(const char* line);
    bool Read(char* reply, int size) { return ReadTested(m_tool, reply, size); }
    bool Query(const char* line, char* reply, int count);

private:
    CTalvaneTool& m_tool;
    Lines m_lines;
};

// The tool works with band codes 0 to 3 (E-GSM 900, DCS 1800, GSM 850,
// PCS 1900) of the channel rule.
constexpr unsigned int kToolBandCount = 4;
// True for the tool's bands; codes 4 to 7, bands the tool does not calibrate,
// record fail code 241; higher codes are refused without a code.
bool ToolBand(CTalvaneTool& tool, unsigned int band);

// The two behaviours that several members share under names of their own.
bool AcceptQuietly();
bool RefuseUnsupported(CTalvaneTool& tool);

}  // namespace tool
}  // namespace talvane
