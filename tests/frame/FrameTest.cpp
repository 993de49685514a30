// Loading and unloading TalvaneDLL as a host does, at run time: load sends
// nothing, and unload closes the shared descriptor only where a driver was
// ever bound.

#include <talvane/Flat.h>
#include <talvane/Hooks.h>

#include <sim/bus/SimBus.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdlib>

using testing::ElementsAre;

namespace {

// Adapts the library's hook signature to the simulated bus, so that sleeps appear in the same
// transcript as the bus calls and in order with them. The context pointer is not used.
void RecordSleep(unsigned long milliseconds, int alertable, void*) { sim::bus::RecordSleep(milliseconds, alertable != 0); }

// The library, loaded for the lifetime of the object.
class LoadedLibrary {
public:
    LoadedLibrary()
    {
#if defined(_WIN32)
        m_handle = LoadLibraryA(TALVANE_LIBRARY_NAME);
#else
        // RTLD_NOW resolves the library's function references at load, so a missing one fails here
        // and not in a later call. RTLD_LOCAL keeps its symbols out of the global scope; they are
        // reached through the handle.
        m_handle = dlopen(TALVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
#endif
        // The hook goes in before a test can make a call. After a failed load there is nothing to
        // look up, and Loaded() tells the test.
        if (m_handle)
            Symbol<decltype(&TalvaneSetSleepHook)>("TalvaneSetSleepHook")(&RecordSleep, nullptr);
    }
    ~LoadedLibrary() { Unload(); }
    // A copy would release the same handle a second time.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Loaded() const { return m_handle != nullptr; }

    void Unload()
    {
        if (!m_handle)
            return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(m_handle));
#else
        dlclose(m_handle);
#endif
        // Clearing the handle lets a test unload early and the destructor run Unload again without
        // effect.
        m_handle = nullptr;
    }

    // Needs a loaded library and gives null for a name that is not exported. Fn must be the true
    // type of the function, as nothing checks the cast; taking it with decltype from the header
    // keeps the two in step.
    template <typename Fn>
    Fn Symbol(const char* name)
    {
#if defined(_WIN32)
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name)));
#else
        return reinterpret_cast<Fn>(dlsym(m_handle, name));
#endif
    }

private:
    void* m_handle = nullptr;
};

class Frame : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first, so that the scripted device at address 4, the one GpibConnect
        // opens, is attached to an empty bus.
        sim::bus::Reset();
        sim::bus::AttachScripted(4);
    }
};

TEST_F(Frame, LoadAndUnloadWithoutCallsSendNothing)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.Loaded());
    EXPECT_TRUE(sim::bus::Transcript().empty());
    library.Unload();
    // The driver was never bound, so unload does not bind it for the close.
    EXPECT_TRUE(sim::bus::Transcript().empty());
}

TEST_F(Frame, UnloadTakesTheDescriptorAndTheBoardOffLine)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.Loaded());
    auto connect = library.Symbol<decltype(&GpibConnect)>("GpibConnect");
    ASSERT_NE(connect, nullptr);
    EXPECT_TRUE(connect());
    // Drops the lines of connecting, so that only what the unload itself sends is compared.
    sim::bus::ClearTranscript();
    library.Unload();
    EXPECT_THAT(sim::bus::Transcript(), ElementsAre("ibonl 1 0", "ibonl 0 0"));
}

TEST_F(Frame, FlatFunctionsAreExportedByTheirPlainNames)
{
    LoadedLibrary library;
    ASSERT_TRUE(library.Loaded());
    for (const char* name :
         {"GpibBandSet", "GpibCellPower", "GpibClear", "GpibConnect", "GpibDisConnect", "GpibRead", "GpibReset",
          "GpibRfAnalFreq", "GpibRfGenFreq", "GpibRfOffset", "GpibRxSetting", "GpibSetAddress", "GpibTchSetting",
          "GpibTestFunction", "GpibTestMode", "GpibTxPhaseMeasure", "GpibTxPwrMeasure", "GpibTxPwrSetting",
          "GpibWrite"}) {
        SCOPED_TRACE(name);
        // Only the address is tested and nothing is called, so one function type serves for every
        // name.
        EXPECT_NE(library.Symbol<void (*)()>(name), nullptr);
    }
}

}  // namespace

int main(int argc, char** argv)
{
#if !defined(_WIN32)
    // Runs before a test loads the library. A value already in the environment is kept, even an
    // empty one, as getenv gives null only for an unset variable.
    if (!std::getenv("TALVANE_GPIB_LIBRARY"))
        setenv("TALVANE_GPIB_LIBRARY", TALVANE_SIMBUS_PATH, 1);
#endif
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
