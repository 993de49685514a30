// CTalvaneTool as an object: what it creates, how copies share it, and the
// fail code with its texts.

#include <talvane/GSMWT4400.h>
#include <talvane/TalvaneTool.h>

#include "ToolCommands.h"

#include <src/gpib/GpibManager.h>
#include <src/parse/StringToken.h>
#include <src/platform/CallerPointers.h>

#include <cstring>
#include <memory>

// What a tool and its copies hold together. Released once, by the last of
// them: the manager first, which takes the bus device off line, then the
// command buffer, then the driver object, whose destructor does not touch the
// manager.
struct CTalvaneTool::Shared {
    CGpibManager* manager;
    char* cmdBuf;
    GSMWT4400* driver;
    int holders;
};

namespace {

// Texts of fail codes 0 to 18, indexed by code. The longest has 41 characters.
const char* const kFailTexts[] = {
    "WILLTEK4400_Operation_Pass",
    ".WILLTEK4400_Can't_Open_Gpib",
    "WILLTEK4400_Write_Fail",
    "WILLTEK4400_Read_Fail",
    "WILLTEK4400_PAddress_not_Set",
    "WILLTEK4400_SAddress_not_Set",
    "WILLTEK4400_MissingOption",
    "WILLTEK4400_App_Not_Changed",
    "WILLTEK4400_ChPow_TimeOut",
    "WILLTEK4400_ChPow_Meas_SpecOver_HIGH",
    "WILLTEK4400_ThrPow_Meas_SpecOver",
    "WILLTEK4400_GSM_Meas_Phase_TimeOut",
    "WILLTEK4400_ChPow_Meas_SpecOver_LOW",
    "WILLTEK4400_ThermalPow_Meas_SpecOver_HIGH",
    "WILLTEK4400_ThermalPow_Meas_SpecOver_LOW",
    "WILLTEK4400_GSMPow_Meas_TimeOut",
    "WILLTEK4400_GSMPow_HighSpecOver",
    "WILLTEK4400_GSMPow_LowSpecOver",
    "WILLTEK4400_InitDone_TimeOut",
};
constexpr unsigned int kFailTextCount = sizeof kFailTexts / sizeof kFailTexts[0];

}  // namespace

CTalvaneTool::CTalvaneTool()
    : m_nTxLevelBurst(0), m_nMeasBurst(0), m_nMsTxLevel(0), m_nEtxpCount(0), m_nMSlotConfig(0),
      m_pszCmdBuf(nullptr), m_nTestMode(0), m_bModeTest(false), m_uiGpibFailCode(0), m_uiRfBand(0),
      m_pGpibManager(nullptr), m_pGSMWT4400(nullptr), m_pShared(nullptr)
{
    std::unique_ptr<CGpibManager> manager(new CGpibManager);
    m_nTestMode = 0;
    std::unique_ptr<char[]> cmdBuf(new char[kCmdBufSize]());
    std::unique_ptr<GSMWT4400> driver(new GSMWT4400(manager.get()));
    m_pShared = new Shared{manager.get(), cmdBuf.get(), driver.get(), 1};
    m_pGpibManager = manager.release();
    m_pszCmdBuf = cmdBuf.release();
    m_pGSMWT4400 = driver.release();
}

CTalvaneTool::CTalvaneTool(const CTalvaneTool& other) : m_pShared(nullptr) { *this = other; }

CTalvaneTool& CTalvaneTool::operator=(const CTalvaneTool& other)
{
    // Take hold of the source's objects before letting go of our own, so that
    // assigning a tool to itself, or to a copy of itself, releases nothing.
    Shared* const incoming = other.m_pShared;
    if (incoming)
        ++incoming->holders;
    Release();
    m_nTxLevelBurst = other.m_nTxLevelBurst;
    m_nMeasBurst = other.m_nMeasBurst;
    m_nMsTxLevel = other.m_nMsTxLevel;
    m_nEtxpCount = other.m_nEtxpCount;
    m_nMSlotConfig = other.m_nMSlotConfig;
    m_pszCmdBuf = other.m_pszCmdBuf;
    m_nTestMode = other.m_nTestMode;
    m_bModeTest = other.m_bModeTest;
    m_uiGpibFailCode = other.m_uiGpibFailCode;
    m_uiRfBand = other.m_uiRfBand;
    m_pGpibManager = other.m_pGpibManager;
    m_pGSMWT4400 = other.m_pGSMWT4400;
    m_pShared = incoming;
    return *this;
}

CTalvaneTool::~CTalvaneTool()
{
    Release();
    m_pszCmdBuf = nullptr;
}

void CTalvaneTool::Release()
{
    Shared* shared = m_pShared;
    m_pShared = nullptr;
    if (!shared || --shared->holders > 0)
        return;
    delete shared->manager;
    delete[] shared->cmdBuf;
    delete shared->driver;
    delete shared;
}

const char* talvane::tool::FailText(unsigned int code) { return code < kFailTextCount ? kFailTexts[code] : nullptr; }

bool CTalvaneTool::SYS_Get_m_uiGpibFailCode(char* text)
{
    // With nowhere to put the text the code is not handed out, so it stays.
    if (!talvane::Given(text))
        return false;
    const unsigned int code = m_uiGpibFailCode;
    m_uiGpibFailCode = talvane::tool::kPass;
    const char* const codeText = talvane::tool::FailText(code);
    if (!codeText)
        return false;
    std::strcpy(text, codeText);
    return code == talvane::tool::kPass;
}

void CTalvaneTool::SYS_Set_m_uiGpibFailCode(bool failed)
{
    m_uiGpibFailCode = failed ? talvane::tool::kCantOpenGpib : talvane::tool::kPass;
}

void CTalvaneTool::StringToken(CString source, CString delimiter, CStringArray& pieces, int keepEmpty)
{
    talvane::StringToken(source, delimiter, pieces, keepEmpty);
}
