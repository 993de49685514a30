// A host that includes the umbrella header and calls the library without a
// tester: GpibSetAddress does nothing, so nothing here reaches the bus.
#include <talvane/TalvaneDLL.h>

#include <cstdio>

int main()
{
    CString text("Deruzu.cpl");
    CStringArray list;
    list.Add(text);
    const bool ok = GpibSetAddress(7) && list.GetSize() == 1 && text.Find(".cpl") == 6;
    std::printf("%s\n", ok ? "consumer ok" : "consumer failed");
    return ok ? 0 : 1;
}
