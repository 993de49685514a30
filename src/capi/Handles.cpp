// The handles of the C API (creation, copies, assignment, destruction) and
// what it tells of the library itself: the fail-code texts and the version.

#include "Boundary.h"

#include <src/tool/ToolCommands.h>

#include <type_traits>

using talvane::capi::Guarded;
using talvane::capi::Handle;
using talvane::capi::Object;

static_assert(TALVANE_SYST_GSM_9001800 == SYST_GSM_9001800 && TALVANE_SYST_GSM_9001900 == SYST_GSM_9001900 &&
                  TALVANE_SYST_RF_GEN == SYST_RF_GEN && TALVANE_SYST_GPRS_1 == SYST_GPRS_1 &&
                  TALVANE_SYST_GPRS_2 == SYST_GPRS_2 && TALVANE_SYST_EGPRS_9001800 == SYST_EGPRS_9001800 &&
                  TALVANE_SYST_EGPRS_9001900 == SYST_EGPRS_9001900,
              "the C names of the cell systems");

namespace {

// A new object as a handle; null when it could not be made. The tool
// allocates its manager, buffer and driver as it is built: a failure there is
// caught like any other.
template <class Class, class... Arguments>
auto Create(Arguments... arguments) noexcept -> decltype(Handle(static_cast<Class*>(nullptr)))
{
    try {
        return Handle(new Class(arguments...));
    } catch (...) {
        return nullptr;
    }
}

template <class HandleType>
HandleType* CopyOf(const HandleType* handle)
{
    return Guarded<HandleType*>(handle, [](const auto& object) {
        using Class = std::remove_const_t<std::remove_reference_t<decltype(object)>>;
        return Handle(new Class(object));
    });
}

template <class HandleType>
bool AssignFrom(HandleType* handle, const HandleType* other)
{
    return Guarded<bool>(handle, [other](auto& object) {
        if (!other)
            return false;
        object = *Object(other);
        return true;
    });
}

}  // namespace

extern "C" {

talvane_tool* talvane_tool_create(void) { return Create<CTalvaneTool>(); }

void talvane_tool_destroy(talvane_tool* tool) { delete Object(tool); }

talvane_tool* talvane_tool_copy(const talvane_tool* tool) { return CopyOf(tool); }

bool talvane_tool_assign(talvane_tool* tool, const talvane_tool* other) { return AssignFrom(tool, other); }

talvane_gsm* talvane_gsm_create(CGpibManager* manager) { return Create<GSMWT4400>(manager); }

void talvane_gsm_destroy(talvane_gsm* gsm) { delete Object(gsm); }

talvane_gsm* talvane_gsm_copy(const talvane_gsm* gsm) { return CopyOf(gsm); }

bool talvane_gsm_assign(talvane_gsm* gsm, const talvane_gsm* other) { return AssignFrom(gsm, other); }

const char* talvane_fail_code_text(unsigned int code) { return talvane::tool::FailText(code); }

const char* talvane_version(void) { return TALVANE_VERSION_TEXT; }

}  // extern "C"
