// The C API's text and array boundaries, called as a C host calls them: a
// tool and a driver over the simulated bus, whose tester answers every query
// with the input's reply (the identity query excepted, so that the bus
// opens), or with no tester on the bus at all. The rest of the input is a run
// of calls: the text getters into buffers of exactly the size given (every
// size, 0 and below too, and a null text), the tester's reply read into such
// a buffer, the fail code's text, the flag arrays at any index, GetVal's rows
// and the splitters. Buffers are allocated to their size, so that
// AddressSanitizer stops a write one byte past; each result is also held to
// what the header promises, and a call that breaks it stops the run.

#include "SimulatedBusFuzz.h"

#include <talvane/talvane_c.h>

#include <sim/bus/SimBus.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMostReply = 600;
constexpr int kMostCalls = 48;
constexpr char kUntouched = '\x5a';

// A break of the header's promise: the run stops here, and libFuzzer keeps
// the input.
void Hold(bool promise)
{
    if (!promise)
        std::abort();
}

// A buffer of exactly size bytes (one for a size of 0 or less, which the call
// must not touch), filled with a mark.
struct Buffer {
    explicit Buffer(int size) : bytes(static_cast<std::size_t>(std::max(size, 1)), kUntouched) {}
    char* Data() { return bytes.data(); }
    bool Untouched() const
    {
        return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return byte == kUntouched; });
    }
    bool Terminated() const { return std::find(bytes.begin(), bytes.end(), '\0') != bytes.end(); }
    std::vector<char> bytes;
};

// The flag arrays and what the run has set in them.
struct FlagArray {
    bool (*get)(const talvane_gsm*, int);
    bool (*set)(talvane_gsm*, int, bool);
    int bound;
    std::vector<bool> expected;
};

using TextGetter = bool (*)(const void* handle, char* text, int size);

struct Objects {
    talvane_tool* tool = nullptr;
    CGpibManager* manager = nullptr;
    talvane_gsm* gsm = nullptr;
    FlagArray flags[2] = {
        {&talvane_gsm_get_m_orfs_tran_sel, &talvane_gsm_set_m_orfs_tran_sel, TALVANE_GSM_ORFS_TRAN_FLAGS, {}},
        {&talvane_gsm_get_m_orfs_mod_sel, &talvane_gsm_set_m_orfs_mod_sel, TALVANE_GSM_ORFS_MOD_FLAGS, {}},
    };
};

bool ToolText(const void* handle, char* text, int size)
{
    return talvane_tool_get_m_cmd_buf(static_cast<const talvane_tool*>(handle), text, size);
}

bool GsmText(const void* handle, char* text, int size)
{
    return talvane_gsm_get_m_cmd(static_cast<const talvane_gsm*>(handle), text, size);
}

// A text getter into a buffer of the size given: false and untouched for a
// null text or a size below 1; else at most size - 1 characters and a NUL,
// the start of what a buffer of room for all of it gets.
void GetText(TextGetter getter, const void* handle, int whole, FuzzedDataProvider& input)
{
    const int size = input.ConsumeIntegralInRange<int>(-2, whole + 2);
    const bool null = input.ConsumeBool();
    Buffer text(size);
    const bool got = getter(handle, null ? nullptr : text.Data(), size);
    if (null || size < 1 || !handle) {
        Hold(!got && text.Untouched());
        return;
    }
    Hold(got && text.Terminated());
    Buffer all(whole + 1);
    Hold(getter(handle, all.Data(), whole + 1));
    const std::size_t length = std::strlen(text.Data());
    Hold(length == std::min(std::strlen(all.Data()), static_cast<std::size_t>(size) - 1));
    Hold(std::memcmp(text.Data(), all.Data(), length) == 0);
}

// The tester's reply read into a buffer of the size given.
void ReadReply(talvane_tool* tool, FuzzedDataProvider& input)
{
    const int size = input.ConsumeIntegralInRange<int>(-2, static_cast<int>(kMostReply) + 2);
    Buffer reply(size);
    talvane_tool_sys_write(tool, ":FETC:GSM:RFTX?");
    const bool read = talvane_tool_sys_read(tool, reply.Data(), size);
    Hold(size >= 1 ? !read || reply.Terminated() : !read && reply.Untouched());
}

// The fail code's text into its 42 bytes: the code's own text, or untouched
// for a code without one.
void GetFailText(talvane_tool* tool, FuzzedDataProvider& input)
{
    const unsigned int code = input.ConsumeBool() ? input.ConsumeIntegralInRange<unsigned int>(0, 20)
                                                  : input.ConsumeIntegral<unsigned int>();
    Hold(talvane_tool_set_m_gpib_fail_code(tool, code));
    Buffer text(TALVANE_TOOL_FAIL_TEXT_SIZE);
    talvane_tool_sys_get_m_ui_gpib_fail_code(tool, text.Data());
    const char* const expected = talvane_fail_code_text(code);
    Hold(expected ? std::strcmp(text.Data(), expected) == 0 : text.Untouched());
}

// A flag set at any index: only an index within the bound takes, and every
// element then reads as set; one outside reads false.
void SetFlag(Objects& objects, FuzzedDataProvider& input)
{
    FlagArray& flags = objects.flags[input.ConsumeIntegralInRange<int>(0, 1)];
    const int index = input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(-2, flags.bound + 1)
                                          : input.ConsumeIntegral<int>();
    const bool value = input.ConsumeBool();
    const bool inside = index >= 0 && index < flags.bound;
    Hold(flags.set(objects.gsm, index, value) == inside);
    if (inside)
        flags.expected[static_cast<std::size_t>(index)] = value;
    Hold(!flags.get(objects.gsm, index) || inside);
    for (int each = 0; each < flags.bound; ++each)
        Hold(flags.get(objects.gsm, each) == flags.expected[static_cast<std::size_t>(each)]);
}

// GetVal into exactly the rows given: one row for every comma plus one, each
// ended within its row; nothing written, and 0, when they do not fit.
void GetVal(talvane_gsm* gsm, FuzzedDataProvider& input)
{
    const std::string text = input.ConsumeRandomLengthString(kMostReply);
    const int rowCount = input.ConsumeIntegralInRange<int>(-1, 40);
    Buffer bytes(std::max(rowCount, 1) * TALVANE_GSM_VAL_ROW);
    auto rows = reinterpret_cast<char(*)[TALVANE_GSM_VAL_ROW]>(bytes.Data());
    const int written = talvane_gsm_get_val(gsm, text.c_str(), rows, rowCount);
    const char* const end = text.c_str() + std::strlen(text.c_str());
    const int fields = static_cast<int>(std::count(text.c_str(), end, ',')) + 1;
    if (fields > rowCount) {
        Hold(written == 0 && bytes.Untouched());
        return;
    }
    Hold(written == fields);
    for (int row = 0; row < written; ++row)
        Hold(std::memchr(rows[row], '\0', TALVANE_GSM_VAL_ROW) != nullptr);
}

struct Pieces {
    std::size_t characters = 0;
};

void TakePiece(const char* piece, void* context)
{
    Hold(piece != nullptr);
    static_cast<Pieces*>(context)->characters += std::strlen(piece);
}

// The splitters: whole pieces, never more characters than the source holds.
void Split(const Objects& objects, FuzzedDataProvider& input)
{
    const bool tool = input.ConsumeBool();
    const int keepEmpty = input.ConsumeBool() ? 1 : 0;
    const std::string delimiter = input.ConsumeRandomLengthString(4);
    const std::string source = input.ConsumeRandomLengthString(kMostReply);
    Pieces pieces;
    if (tool)
        talvane_tool_string_token(objects.tool, source.c_str(), delimiter.c_str(), &TakePiece, &pieces, keepEmpty);
    else
        talvane_gsm_string_token(objects.gsm, source.c_str(), delimiter.c_str(), &TakePiece, &pieces, keepEmpty);
    Hold(pieces.characters <= std::strlen(source.c_str()));
}

void Call(Objects& objects, FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 11)) {
    case 0:
        talvane_fuzz::Reply() = input.ConsumeRandomLengthString(kMostReply);
        break;
    case 1:  // the tester's reply into the tool's command buffer
        talvane_tool_sys_check_firmware(objects.tool, true);
        break;
    case 2:  // and into the driver's command line
        talvane_gsm_relase_call(objects.gsm);
        break;
    case 3:
        talvane_tool_set_gpib_write(objects.tool, input.ConsumeRandomLengthString(kMostReply).c_str());
        break;
    case 4:
        GetText(&ToolText, objects.tool, TALVANE_TOOL_CMD_BUF_SIZE, input);
        break;
    case 5:
        GetText(&GsmText, objects.gsm, TALVANE_GSM_CMD_SIZE, input);
        break;
    case 6:
        GetText(input.ConsumeBool() ? &ToolText : &GsmText, nullptr, TALVANE_GSM_CMD_SIZE, input);
        break;
    case 7:
        ReadReply(objects.tool, input);
        break;
    case 8:
        GetFailText(objects.tool, input);
        break;
    case 9:
        SetFlag(objects, input);
        break;
    case 10:
        GetVal(objects.gsm, input);
        break;
    default:
        Split(objects, input);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    talvane_fuzz::UseSimulatedBus(TALVANE_SIMBUS_PATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool tester = input.ConsumeBool();
    talvane_fuzz::Reply() = input.ConsumeRandomLengthString(kMostReply);
    sim::bus::Reset();
    if (tester)
        talvane_fuzz::AttachTester();

    Objects objects;
    objects.tool = talvane_tool_create();
    objects.manager = TalvaneCreateGpibManager();
    objects.gsm = talvane_gsm_create(objects.manager);
    Hold(objects.tool && objects.manager && objects.gsm);
    talvane_tool_sys_open_gpib(objects.tool);
    talvane_gsm_connect(objects.gsm, 0);
    for (FlagArray& flags : objects.flags)
        for (int index = 0; index < flags.bound; ++index)
            flags.expected.push_back(flags.get(objects.gsm, index));

    for (int calls = 0; calls < kMostCalls && input.remaining_bytes() > 0; ++calls)
        Call(objects, input);

    talvane_gsm_destroy(objects.gsm);
    TalvaneDestroyGpibManager(objects.manager);
    talvane_tool_destroy(objects.tool);
    sim::bus::Reset();
    return 0;
}
