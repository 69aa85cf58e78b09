/*
 * Routes mouse presses, navigation keys and typed text through the same two steps: setItemIndex()
 * changes the selection without raising OnClick, then click() hands OnClick to dispatchEvent().
 * For presses and navigation keys the base view acts first, and the handler then settles what it
 * left. Calling setItemIndex() alone stays silent, while Choose() runs both steps. Row height
 * comes from a delegate that asks the list for it.
 */
#include "listbox.h"

#include "dispatch.h"
#include "exceptions.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    // The list is also the QObject parent, so it owns the delegate and list_ needs no separate
    // clean-up.
    FixedHeightDelegate(TListBox *list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), list_->ItemHeight()};
    }

private:
    TListBox *list_;
};
}

TListBox::TListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::StrongFocus);
}

void TListBox::setItemHeight(int height)
{
    itemHeight_ = height;
    // Row heights are taken during layout, so rows already laid out would keep the old height
    // without this.
    doItemsLayout();
}

int TListBox::ItemIndex() const
{
    // Asks the selection, not currentRow(): after clearSelection() the view can still have a
    // current row.
    const QList<QListWidgetItem *> chosen = selectedItems();
    return chosen.isEmpty() ? -1 : row(chosen.first());
}

void TListBox::setItemIndex(int index)
{
    if (index < 0 || index >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TListBox::Append(const QString &text)
{
    const int before = count();
    addItem(text);
    if (count() != before + 1)
        throw EOutOfResources(QStringLiteral("Unable to insert a line"));
}

QString TListBox::ItemText(int index) const
{
    if (index < 0 || index >= count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return item(index)->text();
}

void TListBox::Choose(int index)
{
    if (index < 0 || index >= count())
        return;
    setItemIndex(index);
    click();
}

void TListBox::click()
{
    if (OnClick)
        dispatchEvent([this] { OnClick(this); });
}

void TListBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int before = ItemIndex();
        QListWidget::keyPressEvent(event);
        // The view can move its current row without selecting it. Such a row is selected here, so
        // that the comparison below sees the move.
        if (currentRow() >= 0 && ItemIndex() != currentRow())
            setItemIndex(currentRow());
        // Down on the last row leaves the index as it was and raises no click.
        if (ItemIndex() != before)
            click();
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The list has one column, so sideways is along it.
        QKeyEvent along(event->type(), event->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down,
                        event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
        // The recursion is one level deep, since the new key is Up or Down. The outcome is copied
        // back because Qt looks at the original event.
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

// Returns true when the key was used, even if no entry matched. "b" and then "e" 300 ms later
// looks for "be"; after 500 ms or more the "e" starts afresh.
bool TListBox::searchByTyping(QKeyEvent *event)
{
    const bool backspace = event->key() == Qt::Key_Backspace;
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!backspace && !printable)
        return false;
    event->accept();
    if (!lastTyped_.isValid() || lastTyped_.elapsed() >= SearchResetMs)
        searchText_.clear();
    // Restarted by each key used here, so the limit applies to the gap between keys and not to the
    // whole word.
    lastTyped_.start();
    if (backspace)
        searchText_.chop(1);
    else
        searchText_ += typed;

    // Backspace has emptied the text: go to the first entry, or clear the selection if the list is
    // empty.
    if (searchText_.isEmpty()) {
        setItemIndex(0);
        click();
        return true;
    }
    // The first match from the top wins. Without one the selection stays and the text is kept, so
    // Backspace can take back the wrong letter.
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(searchText_, Qt::CaseInsensitive)) {
            setItemIndex(i);
            click();
            break;
        }
    }
    return true;
}

// Only the left button chooses: the view would let any button move the
// selection, silently, past the click event.
void TListBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
    const QModelIndex under = indexAt(event->position().toPoint());
    // A press below the last row raises no click; one on the row already selected does.
    if (!under.isValid())
        return;
    setItemIndex(under.row());
    click();
}

void TListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

// A press-and-drag must not walk the selection without click events.
void TListBox::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void TListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a quick pair as a double click, so treating it as a press
    // gives that press its click event too.
    mousePressEvent(event);
}
