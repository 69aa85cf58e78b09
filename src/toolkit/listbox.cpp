#include "listbox.h"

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
    const bool wasSelected = itemIndex_ >= 0;
    itemIndex_ = -1;
    peer().itemsCleared();
    notifyChange(TChange::Items);
    if (wasSelected)
        notifyChange(TChange::Selection);
}

const std::string &TListBox::ItemText(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[size_t(index)];
}

void TListBox::Choose(int index)
{
    if (index < 0 || index >= Count())
        return;
    setItemIndex(index);
    Click();
}

void TListBox::SelectedByUser(int index)
{
    if (index < 0 || index >= Count())
        index = -1;
    const bool changed = itemIndex_ != index;
    itemIndex_ = index;
    if (changed)
        notifyChange(TChange::Selection);
    Click();
}
