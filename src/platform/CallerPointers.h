#pragma once
// The one check every member makes on the pointers a host hands it: a member
// that reads from or writes through a pointer the host left null fails at its
// entry with its failure value, before anything goes out on the bus, rather
// than crash the host part-way through an exchange with the tester.

namespace talvane {

// True when the host gave every one of the pointers.
template <class... Pointees>
constexpr bool Given(const Pointees*... pointers)
{
    return ((pointers != nullptr) && ...);
}

}  // namespace talvane
