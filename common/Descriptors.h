#pragma once
// The descriptors of a face's board 0: descriptor 0 is the board itself, the
// ones ibdev opens count up from 1, and ibonl(ud, 0) takes one off line (the
// board stays). One rule for ibdev's arguments, NI-488.2's, for every face
// that keeps descriptors of its own.

#include <map>
#include <utility>

namespace talvane_common {

constexpr int kBoardDescriptor = 0;

// What ibdev's arguments fail with by the NI-488.2 rule: ENEB for a board
// other than 0; EARG for a primary address outside 0-30, a secondary address
// other than 0 (none) or 96-126, or a time-out code outside the table. -1 when
// they fit.
int IbdevArgumentError(int board, int pad, int sad, int tmo);

template <typename Entry>
class DescriptorTable {
public:
    explicit DescriptorTable(Entry board = Entry()) { Reset(std::move(board)); }

    // The board alone, and descriptors from 1 again.
    void Reset(Entry board = Entry())
    {
        m_entries.clear();
        m_entries.emplace(kBoardDescriptor, std::move(board));
        m_next = 1;
    }
    // Opens the next descriptor.
    int Add(Entry entry)
    {
        const int ud = m_next++;
        m_entries[ud] = std::move(entry);
        return ud;
    }
    // Null for a descriptor that is not open.
    Entry* Find(int ud)
    {
        auto found = m_entries.find(ud);
        return found == m_entries.end() ? nullptr : &found->second;
    }
    // ibonl(ud, 0): the descriptor is closed; the board stays open.
    void TakeOffLine(int ud)
    {
        if (ud != kBoardDescriptor)
            m_entries.erase(ud);
    }
    // True when no device descriptor is open.
    bool OnlyTheBoard() const { return m_entries.size() <= 1; }

private:
    std::map<int, Entry> m_entries;
    int m_next = 1;
};

}  // namespace talvane_common
