#pragma once
// Stand-ins for the framework's extension-module registration, and the hook
// that runs the module's attach and detach work at load and unload: from
// DllMain on Windows, from static construction and destruction elsewhere.

namespace talvane {

struct AfxExtensionModule {
    bool initialized = false;
    void* instance = nullptr;
};

// Registers the module with the framework; the stand-in always succeeds.
bool AfxInitExtensionModule(AfxExtensionModule& module, void* instance);
void AfxTermExtensionModule(AfxExtensionModule& module, bool all);

// Links a module into the framework's resource and class search chain; the
// framework owns the object and frees it when the module is terminated.
class CDynLinkLibrary {
public:
    explicit CDynLinkLibrary(AfxExtensionModule& module);
    AfxExtensionModule& Module() const { return m_module; }

private:
    AfxExtensionModule& m_module;
};

// Declared once, after the module's global objects: attach runs once they are
// constructed (a false result refuses the load where the platform allows it),
// detach runs before they are destroyed.
class ModuleLifetime {
public:
    using Attach = bool (*)();
    using Detach = void (*)();
    ModuleLifetime(Attach attach, Detach detach);
    ~ModuleLifetime();
    ModuleLifetime(const ModuleLifetime&) = delete;
    ModuleLifetime& operator=(const ModuleLifetime&) = delete;
};

// The module instance handle given at load (null where the platform has none).
void* ModuleInstance();

}  // namespace talvane
