// The C functions of the members, defined from the rows of the C API
// (MemberRows.h, written from CApi.rows with talvane_c.h): each row becomes a function
// that calls its member on the handle's object through the boundary. Rows
// whose C form differs from the member's are defined in OwnMembers.cpp.

#include "Boundary.h"

#include <iterator>

// Generates the C functions for the members and fields of the two driver classes. The macros must
// all be defined before MemberRows.h is included, since each row there expands through one of them
// into a definition with C linkage. Every generated function enters its object through Guarded, so
// a null handle or an exception yields the zero of the return type. The assertions at the end tie
// the sizes the C header publishes to those of the classes.
#define TALVANE_CAPI_CLASS_tool CTalvaneTool
#define TALVANE_CAPI_CLASS_gsm GSMWT4400
// Pastes the row's short class name onto the prefix, so that tool becomes CTalvaneTool; needed
// where the class must be named without an object at hand.
#define TALVANE_CAPI_CLASS(cls) TALVANE_CAPI_CLASS_##cls

// The params of a row must name the handle parameter exactly as cls (tool or gsm), because the
// body passes that name to Guarded. A const handle gives a const object, so such a row compiles
// only for a const member.
#define TALVANE_C_MEMBER(cls, result, name, member, params, args)                                        \
    result talvane_##cls##_##name params                                                                 \
    {                                                                                                    \
        return talvane::capi::Guarded<result>(cls, [&](auto& object) -> result { return object.member args; }); \
    }
// Expands to nothing: these functions are written by hand in OwnMembers.cpp, and a body here would
// define them twice.
#define TALVANE_C_MEMBER_OWN(cls, result, name, member, params)
#define TALVANE_C_FIELD_GET(cls, type, name, member)                                                     \
    type talvane_##cls##_get_m_##name(const talvane_##cls* cls)                                          \
    {                                                                                                    \
        return talvane::capi::Guarded<type>(                                                             \
            cls, [&](const auto& object) { return talvane::capi::Convert<type>(object.member); });       \
    }
// The setter converts to the declared type of the member, so an enum field can be set from a C
// number. It returns true for any live handle, as the value itself is not checked for range.
#define TALVANE_C_FIELD(cls, type, name, member)                                                         \
    TALVANE_C_FIELD_GET(cls, type, name, member)                                                         \
    bool talvane_##cls##_set_m_##name(talvane_##cls* cls, type value)                                    \
    {                                                                                                    \
        return talvane::capi::Guarded<bool>(cls, [&](auto& object) {                                    \
            object.member = talvane::capi::Convert<decltype(object.member)>(value);                      \
            return true;                                                                                 \
        });                                                                                              \
    }
#define TALVANE_C_FIELD_READ(cls, type, name, member) TALVANE_C_FIELD_GET(cls, type, name, member)
// The assertion stops the build when a row's bound and the array's real length differ, since the
// index checks rely on that bound. With a bound of 4, indexes 0 to 3 are taken; any other reads as
// zero and is refused by the setter. A zero from the getter can therefore also be a stored value.
#define TALVANE_C_FIELD_ARRAY(cls, type, name, member, bound)                                            \
    static_assert(std::extent<decltype(TALVANE_CAPI_CLASS(cls)::member)>::value == (bound),              \
                  #member " has " #bound " elements");                                                   \
    type talvane_##cls##_get_m_##name(const talvane_##cls* cls, int index)                               \
    {                                                                                                    \
        return talvane::capi::Guarded<type>(cls, [&](const auto& object) -> type {                       \
            return index >= 0 && index < (bound) ? object.member[index] : type();                        \
        });                                                                                              \
    }                                                                                                    \
    bool talvane_##cls##_set_m_##name(talvane_##cls* cls, int index, type value)                         \
    {                                                                                                    \
        return talvane::capi::Guarded<bool>(cls, [&](auto& object) {                                    \
            if (index < 0 || index >= (bound))                                                           \
                return false;                                                                            \
            object.member[index] = value;                                                                \
            return true;                                                                                 \
        });                                                                                              \
    }
// The bound limits how far the member is read, so a text that fills its array without a NUL is not
// overrun. False can mean a null handle as well as a null text or a size of 0 or less.
#define TALVANE_C_FIELD_TEXT(cls, name, member, bound)                                                   \
    bool talvane_##cls##_get_m_##name(const talvane_##cls* cls, char* text, int size)                    \
    {                                                                                                    \
        return talvane::capi::Guarded<bool>(                                                             \
            cls, [&](const auto& object) { return talvane::capi::CopyText(object.member, (bound), text, size); }); \
    }

extern "C" {
#include "MemberRows.h"
}

// C code cannot name the class constants, so the C header repeats their values; changing one side
// alone fails to compile here.
static_assert(TALVANE_TOOL_CMD_BUF_SIZE == CTalvaneTool::kCmdBufSize, "the tool's command buffer");
static_assert(TALVANE_GSM_CMD_SIZE == GSMWT4400::kCmdSize, "the driver's command line");
static_assert(TALVANE_GSM_ORFS_TRAN_FLAGS == GSMWT4400::kOrfsTranFlags, "the switching-transient flags");
static_assert(TALVANE_GSM_ORFS_MOD_FLAGS == GSMWT4400::kOrfsModFlags, "the modulation flags");
