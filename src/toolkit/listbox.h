#pragma once
// The track list's control: a single-selection list whose click event is
// raised by every selection change the user makes with the mouse or the
// navigation keys, and by the platform's search by typing.

#include "control.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TListBox : public TControl {
public:
    explicit TListBox(TWinControl *parent);

    int ItemHeight() const { return itemHeight_; }
    void setItemHeight(int height);

    int Count() const { return int(items_.size()); }
    // The selected entry, -1 when none is.
    int ItemIndex() const { return itemIndex_; }
    // Selects the entry; an index outside the list selects none.
    void setItemIndex(int index);
    void Append(const std::string &text);
    // Entries appended while one lives are shown together at its end, as
    // one change of the list rather than one each.
    class Filling {
    public:
        explicit Filling(TListBox &list);
        ~Filling();
        Filling(const Filling &) = delete;
        Filling &operator=(const Filling &) = delete;

    private:
        TListBox &list_;
    };
    // Empties the list; nothing is selected then.
    void Clear();
    const std::string &itemText(int index) const;
    // Selects the entry and raises the click event, as the navigation keys
    // do; an index outside the list changes nothing.
    void choose(int index);

    bool Focused() const { return peer().focused(); }
    void SetFocus() { peer().setFocus(); }

    // From the peer: the user changed the selection (to -1: none).
    void selectedByUser(int index);

    // From the peer: a printable character typed (UTF-8), or Backspace,
    // at `atMs` on a clock of the peer's. The typed characters gather into
    // a search text, begun anew after a pause of SearchResetMs; Backspace
    // takes its last character back. Each key chooses the first entry that
    // begins with the text, letter case ignored (the first entry of all
    // when the text is empty), as the user's choice even when that entry
    // was chosen already; a text that begins no entry changes nothing.
    void searchTyped(const std::string &character, int64_t atMs);
    void searchBackspace(int64_t atMs);
    static constexpr int64_t SearchResetMs = 500;

private:
    ListBoxPeer &peer() const { return static_cast<ListBoxPeer &>(*peer_); }
    void searchFor(int64_t atMs, const std::function<void(std::string &)> &edit);
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    std::string search_;
    std::optional<int64_t> lastTypedMs_;
    int itemHeight_ = 13;
};
