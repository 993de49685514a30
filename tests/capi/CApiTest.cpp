// The C API's own behaviour through the shared library, as a C host meets it:
// a null handle, the handles and their copies, the bounds of array and text
// members, the callback of the reply splitters, GetVal's table, the fail-code
// texts and the version. What each member does is its class's tests' matter.

#include <talvane/talvane_c.h>

#include <tests/support/BusTest.h>
#include <src/capi/Boundary.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

using talvane_test::BusTest;
using talvane_test::Sent;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

using Lines = std::vector<std::string>;

// Calls function with every argument zero (the handle null) and tells whether
// the result was anything but zero.
template <class Result, class... Arguments>
bool GivesNonZero(Result (*function)(Arguments...))
{
    if constexpr (std::is_void_v<Result>) {
        function(Arguments()...);
        return false;
    } else {
        return function(Arguments()...) != Result();
    }
}

struct NullCall {
    const char* name;
    bool (*call)();
};

// Every function of a member, from the rows themselves (src/capi/MemberRows.h).
#define TALVANE_C_ENTRY(function) {#function, [] { return GivesNonZero(&function); }},
#define TALVANE_C_MEMBER(cls, result, name, member, params, args) TALVANE_C_ENTRY(talvane_##cls##_##name)
#define TALVANE_C_MEMBER_OWN(cls, result, name, member, params) TALVANE_C_ENTRY(talvane_##cls##_##name)
#define TALVANE_C_FIELD(cls, type, name, member) \
    TALVANE_C_ENTRY(talvane_##cls##_get_m_##name) TALVANE_C_ENTRY(talvane_##cls##_set_m_##name)
#define TALVANE_C_FIELD_READ(cls, type, name, member) TALVANE_C_ENTRY(talvane_##cls##_get_m_##name)
#define TALVANE_C_FIELD_ARRAY(cls, type, name, member, bound) \
    TALVANE_C_ENTRY(talvane_##cls##_get_m_##name) TALVANE_C_ENTRY(talvane_##cls##_set_m_##name)
#define TALVANE_C_FIELD_TEXT(cls, name, member, bound) TALVANE_C_ENTRY(talvane_##cls##_get_m_##name)
const NullCall kEveryMember[] = {
#include <src/capi/MemberRows.h>
};
#undef TALVANE_C_MEMBER
#undef TALVANE_C_MEMBER_OWN
#undef TALVANE_C_FIELD
#undef TALVANE_C_FIELD_READ
#undef TALVANE_C_FIELD_ARRAY
#undef TALVANE_C_FIELD_TEXT

// A C host's view of the two classes over the simulated bus.
class CApi : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        manager = TalvaneCreateGpibManager();
        gsm = talvane_gsm_create(manager);
        ASSERT_NE(gsm, nullptr);
    }
    void TearDown() override
    {
        talvane_gsm_destroy(gsm);
        TalvaneDestroyGpibManager(manager);
        BusTest::TearDown();
    }

    CGpibManager* manager = nullptr;
    talvane_gsm* gsm = nullptr;
};

void CollectPiece(const char* piece, void* context) { static_cast<Lines*>(context)->push_back(piece); }

TEST_F(CApi, NullHandleGivesZeroAndSendsNothing)
{
    ASSERT_GT(std::size(kEveryMember), 150u);
    for (const NullCall& function : kEveryMember) {
        SCOPED_TRACE(function.name);
        EXPECT_FALSE(function.call());
    }
    EXPECT_EQ(talvane_tool_copy(nullptr), nullptr);
    EXPECT_EQ(talvane_gsm_copy(nullptr), nullptr);
    EXPECT_FALSE(talvane_gsm_assign(nullptr, gsm));
    EXPECT_FALSE(talvane_gsm_assign(gsm, nullptr));
    talvane_tool_destroy(nullptr);
    talvane_gsm_destroy(nullptr);
    EXPECT_THAT(Transcript(), IsEmpty());
}

TEST_F(CApi, NullHandleNeverCallsThePieceCallback)
{
    Lines pieces;
    talvane_tool_string_token(nullptr, "a,b", ",", CollectPiece, &pieces, 1);
    talvane_gsm_string_token(nullptr, "a,b", ",", CollectPiece, &pieces, 1);
    EXPECT_THAT(pieces, IsEmpty());
}

#ifndef _WIN32
// On Windows the test program and TalvaneDLL.dll each carry their own static
// C++ run-time, and an exception of one cannot unwind through the other at
// all; there the library's own exceptions are caught all the same.
void ThrowOutOfMemory(const char*, void*) { throw std::bad_alloc(); }

TEST_F(CApi, NoExceptionLeavesAFunction)
{
    // A piece callback of a C++ host that throws stands for any failure under
    // the boundary: the call returns, as from a C caller's point of view.
    EXPECT_NO_THROW(talvane_gsm_string_token(gsm, "a,b", ",", ThrowOutOfMemory, nullptr, 1));
    talvane_tool* tool = talvane_tool_create();
    ASSERT_NE(tool, nullptr);
    EXPECT_NO_THROW(talvane_tool_string_token(tool, "a,b", ",", ThrowOutOfMemory, nullptr, 1));
    talvane_tool_destroy(tool);
}
#endif

TEST_F(CApi, ArrayMembersTakeOnlyIndicesWithinTheirBound)
{
    struct Row {
        int index;
        bool stored;
    };
    const Row switching[] = {{INT_MIN, false}, {-1, false}, {0, true}, {TALVANE_GSM_ORFS_TRAN_FLAGS - 1, true},
                             {TALVANE_GSM_ORFS_TRAN_FLAGS, false}, {TALVANE_GSM_ORFS_MOD_FLAGS, true},
                             {INT_MAX, false}};
    for (const Row& row : switching) {
        SCOPED_TRACE("switching flag " + std::to_string(row.index));
        EXPECT_EQ(talvane_gsm_set_m_orfs_tran_sel(gsm, row.index, true), row.stored);
        EXPECT_EQ(talvane_gsm_get_m_orfs_tran_sel(gsm, row.index), row.stored);
    }
    const Row modulation[] = {{-1, false}, {0, true}, {TALVANE_GSM_ORFS_MOD_FLAGS - 1, true},
                              {TALVANE_GSM_ORFS_MOD_FLAGS, false}, {TALVANE_GSM_ORFS_TRAN_FLAGS - 1, false}};
    for (const Row& row : modulation) {
        SCOPED_TRACE("modulation flag " + std::to_string(row.index));
        EXPECT_EQ(talvane_gsm_set_m_orfs_mod_sel(gsm, row.index, true), row.stored);
        EXPECT_EQ(talvane_gsm_get_m_orfs_mod_sel(gsm, row.index), row.stored);
    }
    // One past the bound is not the next array's first flag, whether that
    // flag is set or not.
    ASSERT_TRUE(talvane_gsm_set_m_orfs_mod_sel(gsm, 0, true));
    EXPECT_FALSE(talvane_gsm_get_m_orfs_tran_sel(gsm, TALVANE_GSM_ORFS_TRAN_FLAGS));
    EXPECT_FALSE(talvane_gsm_set_m_orfs_tran_sel(gsm, TALVANE_GSM_ORFS_TRAN_FLAGS, false));
    EXPECT_TRUE(talvane_gsm_get_m_orfs_mod_sel(gsm, 0));
    ASSERT_TRUE(talvane_gsm_set_m_orfs_mod_sel(gsm, 0, false));
    // Setting the flags of one array never reaches the other.
    EXPECT_FALSE(talvane_gsm_get_m_orfs_mod_sel(gsm, 1));
    EXPECT_FALSE(talvane_gsm_get_m_orfs_tran_sel(gsm, 1));
}

TEST_F(CApi, PieceCallbackGetsEveryPieceInOrder)
{
    struct Row {
        const char* source;
        const char* delimiter;
        int keepEmpty;
        Lines pieces;
    };
    const Row rows[] = {
        {"-1.25,33.10,,OK", ",", 1, {"-1.25", "33.10", "", "OK"}},
        {"-1.25,33.10,,OK", ",", 0, {"-1.25", "33.10", "OK"}},
        {"0,1", "", 0, {"0", "1"}},
        {"", ",", 0, {}},
        {nullptr, nullptr, 0, {}},
    };
    talvane_tool* tool = talvane_tool_create();
    ASSERT_NE(tool, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source ? row.source : "(null)");
        Lines tool_pieces, gsm_pieces;
        talvane_tool_string_token(tool, row.source, row.delimiter, CollectPiece, &tool_pieces, row.keepEmpty);
        talvane_gsm_string_token(gsm, row.source, row.delimiter, CollectPiece, &gsm_pieces, row.keepEmpty);
        EXPECT_THAT(tool_pieces, ElementsAreArray(row.pieces));
        EXPECT_THAT(gsm_pieces, ElementsAreArray(row.pieces));
    }
    // Without a callback the pieces are dropped.
    talvane_gsm_string_token(gsm, "a,b", ",", nullptr, nullptr, 1);
    talvane_tool_destroy(tool);
}

TEST_F(CApi, GetValWritesOnlyATableThatHoldsEveryField)
{
    struct Row {
        const char* text;
        int rowCount;
        int written;
    };
    const Row rows[] = {
        {"1,2,3", 3, 3}, {"1,2,3", 4, 3}, {"1,2,3", 2, 0}, {"1,2,3", 0, 0}, {"1,2,3", -1, 0},
        {"", 1, 1},      {",", 1, 0},     {",", 2, 2},     {nullptr, 4, 0},
        // A table of no rows takes not even the one row of a text without a comma.
        {"1", 0, 0},     {"", 0, 0},      {"1", -1, 0},    {"1", INT_MIN, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text ? row.text : "(null)") + " into " + std::to_string(row.rowCount));
        char table[5][TALVANE_GSM_VAL_ROW];
        std::memset(table, 'x', sizeof table);
        EXPECT_EQ(talvane_gsm_get_val(gsm, row.text, table, row.rowCount), row.written);
        for (int i = row.written; i < 5; ++i)
            EXPECT_EQ(table[i][0], 'x') << "row " << i << " was written";
    }
    char table[3][TALVANE_GSM_VAL_ROW];
    ASSERT_EQ(talvane_gsm_get_val(gsm, "-12.5,ABCDEFGHIJKLMNOPQRSTUVWXYZ,", table, 3), 3);
    EXPECT_STREQ(table[0], "-12.5");
    EXPECT_STREQ(table[1], "ABCDEFGHIJKLMNOPQRS");
    EXPECT_STREQ(table[2], "");
    EXPECT_EQ(talvane_gsm_get_val(gsm, "1", nullptr, 1), 0);
}

TEST_F(CApi, TextMembersCopyWithinTheSizeGiven)
{
    talvane_tool* tool = talvane_tool_create();
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(talvane_tool_sys_open_gpib(tool));
    ASSERT_TRUE(talvane_tool_gsm_band_set(tool, 0));
    Forget();
    ASSERT_TRUE(talvane_tool_gsm_set_rf_ch(tool, 62));
    // The tool composes its lines in its command buffer: the last one is on the bus.
    char line[TALVANE_TOOL_CMD_BUF_SIZE];
    ASSERT_TRUE(talvane_tool_get_m_cmd_buf(tool, line, sizeof line));
    const std::string composed = line;
    ASSERT_FALSE(composed.empty());
    EXPECT_EQ(Transcript().back(), Sent(composed));

    struct Row {
        int size;
        bool copied;
        std::string text;
    };
    const Row rows[] = {{INT_MIN, false, "untouched"}, {0, false, "untouched"}, {1, true, ""},
                        {4, true, composed.substr(0, 3)}, {TALVANE_TOOL_CMD_BUF_SIZE, true, composed}};
    for (const Row& row : rows) {
        SCOPED_TRACE("size " + std::to_string(row.size));
        char text[TALVANE_TOOL_CMD_BUF_SIZE] = "untouched";
        EXPECT_EQ(talvane_tool_get_m_cmd_buf(tool, text, row.size), row.copied);
        EXPECT_EQ(text, row.text);
    }
    // A buffer exactly the text's length holds all but its last character
    // and the NUL; the byte at [size] is the caller's, untouched.
    {
        const int size = static_cast<int>(composed.size());
        std::vector<char> text(composed.size() + 1, '#');
        EXPECT_TRUE(talvane_tool_get_m_cmd_buf(tool, text.data(), size));
        EXPECT_EQ(std::string(text.data()), composed.substr(0, composed.size() - 1));
        EXPECT_EQ(text[composed.size()], '#');
    }
    EXPECT_FALSE(talvane_tool_get_m_cmd_buf(tool, nullptr, 10));
    char empty[TALVANE_GSM_CMD_SIZE] = "untouched";
    EXPECT_TRUE(talvane_gsm_get_m_cmd(gsm, empty, sizeof empty));
    EXPECT_STREQ(empty, "");
    // A C++ host that shares the driver may fill its command line to the
    // last byte, with no NUL: a copy takes the whole of it and never more.
    {
        GSMWT4400& object = *talvane::capi::Object(gsm);
        std::memset(object.m_szCmd, 'A', sizeof object.m_szCmd);
        std::vector<char> text(TALVANE_GSM_CMD_SIZE + 2, '#');
        EXPECT_TRUE(talvane_gsm_get_m_cmd(gsm, text.data(), static_cast<int>(text.size())));
        EXPECT_EQ(std::string(text.data()), std::string(TALVANE_GSM_CMD_SIZE, 'A'));
        std::memset(object.m_szCmd, 0, sizeof object.m_szCmd);
    }
    talvane_tool_destroy(tool);
}

TEST_F(CApi, CopiesOfAToolShareItsDriverAndOutliveIt)
{
    talvane_tool* tool = talvane_tool_create();
    ASSERT_NE(tool, nullptr);
    talvane_gsm* driver = talvane_tool_get_m_gsmwt4400(tool);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(talvane_tool_get_m_gpib_manager(tool) != nullptr, true);
    talvane_tool* copy = talvane_tool_copy(tool);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(talvane_tool_get_m_gsmwt4400(copy), driver);
    ASSERT_TRUE(talvane_gsm_set_m_meas_slot(driver, 4));
    talvane_tool_destroy(tool);
    EXPECT_EQ(talvane_gsm_get_m_meas_slot(talvane_tool_get_m_gsmwt4400(copy)), 4);

    talvane_tool* other = talvane_tool_create();
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(talvane_tool_assign(other, copy));
    EXPECT_EQ(talvane_tool_get_m_gsmwt4400(other), driver);
    EXPECT_FALSE(talvane_tool_assign(other, nullptr));
    talvane_tool_destroy(copy);
    talvane_tool_destroy(other);
}

TEST_F(CApi, CopiesOfADriverTakeItsStateOverTheSameManager)
{
    ASSERT_TRUE(talvane_gsm_set_m_meas_slot(gsm, 3));
    ASSERT_TRUE(talvane_gsm_set_m_syst_type(gsm, TALVANE_SYST_GSM_9001900));
    ASSERT_TRUE(talvane_gsm_set_m_cell_level(gsm, -72.5));
    talvane_gsm* copy = talvane_gsm_copy(gsm);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(talvane_gsm_get_m_meas_slot(copy), 3);
    EXPECT_EQ(talvane_gsm_get_m_syst_type(copy), TALVANE_SYST_GSM_9001900);
    EXPECT_EQ(talvane_gsm_get_m_cell_level(copy), -72.5);
    EXPECT_EQ(talvane_gsm_get_m_gpib_manager(copy), manager);

    talvane_gsm* other = talvane_gsm_create(nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(talvane_gsm_get_m_syst_type(other), TALVANE_SYST_EGPRS_9001800);
    EXPECT_TRUE(talvane_gsm_assign(other, copy));
    EXPECT_EQ(talvane_gsm_get_m_meas_slot(other), 3);
    EXPECT_EQ(talvane_gsm_get_m_gpib_manager(other), manager);
    talvane_gsm_destroy(copy);
    talvane_gsm_destroy(other);
}

TEST_F(CApi, SystemTypeIsAnyIntAsTheEnumHoldsIt)
{
    for (int type : {TALVANE_SYST_RF_GEN, 0, -5, 99, INT_MAX}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(talvane_gsm_set_m_syst_type(gsm, type));
        EXPECT_EQ(talvane_gsm_get_m_syst_type(gsm), type);
    }
}

TEST_F(CApi, FailCodeTextIsTheToolsTextAndResetsNoCode)
{
    talvane_tool* tool = talvane_tool_create();
    ASSERT_NE(tool, nullptr);
    struct Row {
        unsigned int code;
        const char* text;
    };
    const Row rows[] = {{0, "WILLTEK4400_Operation_Pass"},
                        {1, ".WILLTEK4400_Can't_Open_Gpib"},
                        {3, "WILLTEK4400_Read_Fail"},
                        {18, "WILLTEK4400_InitDone_TimeOut"},
                        {19, nullptr},
                        {241, nullptr},
                        {UINT_MAX, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        ASSERT_TRUE(talvane_tool_set_m_gpib_fail_code(tool, row.code));
        const char* text = talvane_fail_code_text(row.code);
        EXPECT_EQ(talvane_tool_get_m_gpib_fail_code(tool), row.code);
        if (!row.text) {
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, row.text);
        EXPECT_LT(std::strlen(text), static_cast<size_t>(TALVANE_TOOL_FAIL_TEXT_SIZE));
        char toolText[TALVANE_TOOL_FAIL_TEXT_SIZE] = "";
        talvane_tool_sys_get_m_ui_gpib_fail_code(tool, toolText);
        EXPECT_STREQ(toolText, text);
    }
    talvane_tool_destroy(tool);
}

TEST(CApiLibrary, VersionIsTheLibrarys) { EXPECT_STREQ(talvane_version(), "1.0.0.1"); }

}  // namespace
