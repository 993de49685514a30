#pragma once
// What an exchange with the tester needs of the bus, whichever surface runs
// it: write a line, read the reply the tester holds, ask a query. Each surface
// brings its own: the manager its device, the calibration tool its manager
// with the tool's fail codes, the signalling driver its manager when it has
// one. Any object with these three members is taken as a Link where an
// exchange asks for one:
//   bool Write(const char* line);
//   bool Read(char* reply, int size);                        // size bytes with the NUL
//   bool Query(const char* line, char* reply, int count);    // the surface's read count
// The link holds plain function pointers rather than virtual functions, so
// that no type information of the library's internal classes is emitted, and
// none can leave the DLL with the exported classes' own.

#include <type_traits>

namespace talvane {
namespace exchange {

class Link {
public:
    template <typename Bus, typename = std::enable_if_t<!std::is_same<std::decay_t<Bus>, Link>::value>>
    Link(Bus& bus)  // implicit: a surface passes its own link as it is
        : m_bus(&bus), m_write(&WriteOn<Bus>), m_read(&ReadOn<Bus>), m_query(&QueryOn<Bus>)
    {
    }

    bool Write(const char* line) const { return m_write(m_bus, line); }
    bool Read(char* reply, int size) const { return m_read(m_bus, reply, size); }
    bool Query(const char* line, char* reply, int count) const { return m_query(m_bus, line, reply, count); }

private:
    template <typename Bus>
    static bool WriteOn(void* bus, const char* line)
    {
        return static_cast<Bus*>(bus)->Write(line);
    }
    template <typename Bus>
    static bool ReadOn(void* bus, char* reply, int size)
    {
        return static_cast<Bus*>(bus)->Read(reply, size);
    }
    template <typename Bus>
    static bool QueryOn(void* bus, const char* line, char* reply, int count)
    {
        return static_cast<Bus*>(bus)->Query(line, reply, count);
    }

    void* m_bus;
    bool (*m_write)(void* bus, const char* line);
    bool (*m_read)(void* bus, char* reply, int size);
    bool (*m_query)(void* bus, const char* line, char* reply, int count);
};

}  // namespace exchange
}  // namespace talvane
