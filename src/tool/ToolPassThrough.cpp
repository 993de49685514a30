// The tool's members that only forward to its manager. They record no fail
// code; the manager's result (or the fixed result some of them have) is the
// only report.

#include <talvane/TalvaneTool.h>

#include <src/gpib/GpibManager.h>

// Every member hands its arguments to the manager held in m_pGpibManager and gives back what the
// manager answers, so a call here acts on the same bus and driver settings as a direct call on the
// manager. The pointer is used without a test, so it must point at a live manager before the first
// call.
bool CTalvaneTool::SysOpenGpib() { return m_pGpibManager->OpenGpib(); }

bool CTalvaneTool::SysCloseGpib() { return m_pGpibManager->CloseGpib(); }

bool CTalvaneTool::SysClear() { return m_pGpibManager->SysClear(); }

bool CTalvaneTool::SysWrite(const char* command) { return m_pGpibManager->SysWrite(command); }

bool CTalvaneTool::SysRead(char* destination, int size) { return m_pGpibManager->SysRead(destination, size); }

bool CTalvaneTool::SetModeTest() { return m_pGpibManager->SetModeTest(); }

bool CTalvaneTool::SetRfBand(unsigned int band) { return m_pGpibManager->SetRfBand(band); }

bool CTalvaneTool::SetTestFunction(unsigned int kind) { return m_pGpibManager->SetTestFunction(kind); }

bool CTalvaneTool::SetCellPower(int level) { return m_pGpibManager->SetCellPower(level); }

// The false in second place picks the analyser, which makes this SetRfGenFreq with its three flags
// fixed at false.
bool CTalvaneTool::SetRfAnalFreq(int channel) { return m_pGpibManager->SetRfFreq(channel, false, false, false); }

bool CTalvaneTool::SetRfGenFreq(int channel, bool generator, bool offset, bool side)
{
    return m_pGpibManager->SetRfFreq(channel, generator, offset, side);
}

bool CTalvaneTool::SetRfOffset(float frequency1, float loss1, float frequency2, float loss2)
{
    return m_pGpibManager->SetRfOffset(frequency1, loss1, frequency2, loss2);
}

bool CTalvaneTool::MeasureTxPwr(int expectedLevel, float* result)
{
    // The caller gets only pass or fail as a bool, so the manager's answer is compared with zero
    // here; the reading itself goes out through result.
    return m_pGpibManager->MeasureTxPwr(expectedLevel, result) != 0;
}

bool CTalvaneTool::MeasurePhase(float* result) { return m_pGpibManager->MeasurePhase(result) != 0; }

bool CTalvaneTool::SetTxPwrMeasParam() { return m_pGpibManager->SetTxPwrMeasParam(); }

bool CTalvaneTool::SET_Address(int address, int /*ignored*/)
{
    // The manager's call decides nothing here: true is returned whatever address is given, and the
    // second argument has no effect.
    m_pGpibManager->SetAddress(address);
    return true;
}

bool CTalvaneTool::SET_GpibWrite(const char* command) { return m_pGpibManager->SysWrite(command); }
