/*
 * Feeds the keys, left clicks and typed searches of a Qt list widget to its TListBox, and mirrors
 * the element's entries and chosen index in the view. The input handlers update the element's
 * index and report the choice through selectedByUser, while itemAppended and itemIndexChanged
 * carry changes the other way. Entries are matched by row number alone, so the rows must stay in
 * step with the element's items.
 */
#include "listboxpeer.h"

#include "linux/system/filenames.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <chrono>

namespace {
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(ListWidget *list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), list_->list().ItemHeight()};
    }

private:
    ListWidget *list_;
};
} // namespace

ListWidget::ListWidget(TListBox &list, QWidget *parent) : ChildWindowPeer(list, parent), list_(list)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view measures one row and uses that size for the rest, which holds because the delegate
    // gives every row the same ItemHeight().
    setUniformItemSizes(true);
    // The view does not own its delegate; the delegate is freed with the list because the list is
    // its QObject parent.
    setItemDelegate(new FixedHeightDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::StrongFocus);
}

void ListWidget::itemAppended()
{
    // Reads the last entry, so the element must already count it: with Count() at 3, entry 2 is
    // added.
    addItem(qtText(list_.itemText(list_.Count() - 1)));
}

void ListWidget::itemIndexChanged()
{
    const int index = list_.ItemIndex();
    if (index < 0 || index >= count()) {
        // No entry, or one past the last row, removes the highlight but leaves the view's current
        // row where it was.
        clearSelection();
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

// Shows the entry as selected and tells the element, which raises its
// click event.
void ListWidget::choose(int index)
{
    list_.setItemIndex(index);
    list_.selectedByUser(list_.ItemIndex());
}

void ListWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Remembered so that a key that changes nothing raises no click: Up on row 0 stays at 0
        // and is not reported.
        const int before = list_.ItemIndex();
        QListWidget::keyPressEvent(event);
        if (currentRow() >= 0 && list_.ItemIndex() != currentRow())
            list_.setItemIndex(currentRow());
        if (list_.ItemIndex() != before)
            list_.selectedByUser(list_.ItemIndex());
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The list has one column, so sideways is along it.
        QKeyEvent along(event->type(), event->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down,
                        event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
        // Recurses once only, since the new event carries Up or Down.
        keyPressEvent(&along);
        event->setAccepted(along.isAccepted());
        return;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QListWidget::keyPressEvent(event);
        return;
    default:
        if (searchByTyping(event))
            return;
        event->ignore();
    }
}

bool ListWidget::searchByTyping(QKeyEvent *event)
{
    const bool backspace = event->key() == Qt::Key_Backspace;
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!backspace && !printable)
        return false;
    event->accept();
    const int64_t atMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    if (backspace)
        list_.searchBackspace(atMs);
    else
        list_.searchTyped(stdText(typed), atMs);
    return true;
}

// Only the left button chooses: the view would let any button move the
// selection, silently, past the click event.
void ListWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
    // A press below the last row has no valid index and chooses nothing.
    const QModelIndex under = indexAt(event->position().toPoint());
    if (!under.isValid())
        return;
    choose(under.row());
}

void ListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

// A press-and-drag must not walk the selection without click events.
void ListWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void ListWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

std::unique_ptr<ListBoxPeer> makePeer(TListBox &list)
{
    return std::make_unique<ListWidget>(list, qtParentWidget(list));
}
