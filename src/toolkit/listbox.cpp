/*
 * Holds the entries and the selected index, and tells the peer, then the observers, once they have
 * changed. The program selects through setItemIndex, which raises no click; the user's choices end
 * in selectedByUser, which does. Typed keys reach both through searchFor.
 */
#include "listbox.h"

#include "casefolding.h"
#include "exceptions.h"

#include <limits>

TListBox::TListBox(TWinControl *parent) : TControl(parent)
{
    TabStop = true;
    peer_ = makePeer(*this);
}

void TListBox::setItemHeight(int height)
{
    if (itemHeight_ == height)
        return;
    itemHeight_ = height;
    peer_->lookChanged();
}

void TListBox::setItemIndex(int index)
{
    if (index < 0 || index >= Count())
        index = -1;
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    peer().itemIndexChanged();
    notifyChange(TChange::Selection);
}

void TListBox::Append(const std::string &text)
{
    // The list counts its entries in an int, as its users do.
    if (items_.size() >= size_t(std::numeric_limits<int>::max()))
        throw EOutOfResources("Unable to insert a line");
    items_.push_back(text);
    // The peer reads the new entry from the list, so it is stored first and taken back if the peer
    // throws.
    try {
        peer().itemAppended();
    } catch (...) {
        items_.pop_back();
        throw;
    }
    notifyChange(TChange::Items);
}

TListBox::Filling::Filling(TListBox &list) : list_(list)
{
    list_.peer().fillBegun();
}

TListBox::Filling::~Filling()
{
    list_.peer().fillEnded();
}

void TListBox::Clear()
{
    items_.clear();
    // Noted before the reset, so that an empty selection raises no Selection change.
    const bool wasSelected = itemIndex_ >= 0;
    itemIndex_ = -1;
    peer().itemsCleared();
    notifyChange(TChange::Items);
    if (wasSelected)
        notifyChange(TChange::Selection);
}

const std::string &TListBox::itemText(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[size_t(index)];
}

void TListBox::choose(int index)
{
    if (index < 0 || index >= Count())
        return;
    setItemIndex(index);
    click();
}

void TListBox::selectedByUser(int index)
{
    // The peer is not told back, since the change came from it. The click follows even when the
    // index stayed.
    if (index < 0 || index >= Count())
        index = -1;
    const bool changed = itemIndex_ != index;
    itemIndex_ = index;
    if (changed)
        notifyChange(TChange::Selection);
    click();
}

void TListBox::searchTyped(const std::string &character, int64_t atMs)
{
    searchFor(atMs, [&](std::string &search) { search += character; });
}

void TListBox::searchBackspace(int64_t atMs)
{
    searchFor(atMs, [](std::string &search) {
        // The last character's bytes: its continuation bytes, then its lead.
        while (!search.empty() && (static_cast<unsigned char>(search.back()) & 0xC0) == 0x80)
            search.pop_back();
        if (!search.empty())
            search.pop_back();
    });
}

void TListBox::searchFor(int64_t atMs, const std::function<void(std::string &)> &edit)
{
    // A key at 1400 after one at 1000 extends the text; one at 1500 begins anew, as does a clock
    // that ran backwards.
    if (!lastTypedMs_ || atMs - *lastTypedMs_ >= SearchResetMs || atMs < *lastTypedMs_)
        search_.clear();
    lastTypedMs_ = atMs;
    edit(search_);
    int found = 0;
    if (!search_.empty()) {
        const std::u16string wanted = foldedText(search_);
        found = -1;
        for (int i = 0; i < Count() && found < 0; ++i)
            if (foldedText(items_[size_t(i)]).starts_with(wanted))
                found = i;
        // The text stays, so later keys go on extending it until a pause or Backspace.
        if (found < 0)
            return;
    }
    // This moves the peer's selection and notifies; selectedByUser then finds no change and adds
    // just the click.
    setItemIndex(found);
    selectedByUser(ItemIndex());
}
