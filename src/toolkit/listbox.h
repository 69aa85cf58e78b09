#pragma once
// The track list's control: a single-selection list whose click event is
// raised by every selection change the user makes with the mouse or the
// navigation keys, and by the platform's search by typing.

#include "control.h"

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
    const std::string &ItemText(int index) const;
    // Selects the entry and raises the click event, as the navigation keys
    // do; an index outside the list changes nothing.
    void Choose(int index);

    bool Focused() const { return peer().focused(); }
    void SetFocus() { peer().setFocus(); }

    // From the peer: the user changed the selection (to -1: none).
    void SelectedByUser(int index);

private:
    ListBoxPeer &peer() const { return static_cast<ListBoxPeer &>(*peer_); }
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    int itemHeight_ = 13;
};
