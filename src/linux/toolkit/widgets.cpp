/*
 * Shows the toolkit's elements as Qt widgets and turns Qt's events into calls on those elements.
 * The makePeer functions build a widget for an element, the element announces its changes through
 * the peer's ...Changed methods, and the widget then reads the new state back from the element.
 * Input goes the other way, from Qt's event handlers to the element. Images, labels and gauges are
 * stacked below widgets marked with childWindowProperty. The constructors of the element, list and
 * form widgets run prepareQt, which needs the QApplication to exist already.
 */
#include "widgets.h"

#include "accessibility.h"
#include "toolkit/dispatch.h"
#include "toolkit/timer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>
#include <chrono>

namespace {

// What every widget of the program needs once: the skin's fonts by their
// nearest faces with Cyrillic letters, and what assistive technology sees.
// The program ends when its main window closes, never because the last
// window shown went.
void prepareQt()
{
    // Several constructors call this, but the connection and the font substitutions must be made
    // only once, or each focus change would be told several times.
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QApplication::setQuitOnLastWindowClosed(false);
    // The keyboard focus going to a window of the program: one of its
    // forms, or a box (no form). Going to another program is not told.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow *window) {
        if (!window)
            return;
        TForm *form = nullptr;
        // A form is recognised by its native window. Its handle is null until that window is
        // created, but a null window has already returned above, so such a form cannot match by
        // mistake.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<FormWidget *>(widget); shown && shown->windowHandle() == window)
                form = &shown->form();
        TForm::FocusMovedTo(form);
    });
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Serif"), QStringLiteral("DejaVu Serif"));
    installAccessibility();
}

} // namespace

// The dynamic property that marks a widget as a child window. The panel and the list set it in
// their constructors, and stackBelowChildWindows looks for it among siblings.
const char *const childWindowProperty = "lumetraChildWindow";

namespace {

QWidget *parentWidget(const TControl &element)
{
    // An element without a parent gives null, which Qt takes as a widget without a parent.
    return element.Parent() ? qtWidget(element.Parent()) : nullptr;
}

} // namespace

QWidget *qtParentWidget(const TControl &element)
{
    return parentWidget(element);
}

namespace {

QFont qtFont(const TFont &font)
{
    QFont result(QString::fromStdString(font.family));
    // The size is in pixels, not points, so the text does not grow with the screen's reported
    // resolution.
    result.setPixelSize(font.pixelSize);
    return result;
}

void place(QWidget &widget, const TControl &element)
{
    const TRect &r = element.BoundsRect();
    widget.setGeometry(r.left, r.top, r.width, r.height);
}

// Elements drawn on the parent's surface stay below its child windows
// (the panel, the list, the player's bar).
void stackBelowChildWindows(QWidget &widget)
{
    if (!widget.parentWidget())
        return;
    // Qt lists the children from the bottom of the stack up, so going under the first marked one
    // puts the widget below all the marked ones, yet above the surface elements that came before.
    // With image, panel, list and a new label, the order becomes image, label, panel, list.
    for (QObject *sibling : widget.parentWidget()->children()) {
        auto *other = qobject_cast<QWidget *>(sibling);
        if (other && other != &widget
            && other->property(childWindowProperty).toBool()) {
            widget.stackUnder(other);
            return;
        }
    }
}

// A tooltip that looks like markup would be drawn as rich text; a hint is
// plain text (it can hold a file name), so such a one goes as escaped HTML
// that shows exactly its characters, spaces and all, on one line.
QString toolTipFor(const QString &hint)
{
    if (!Qt::mightBeRichText(hint))
        return hint;
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(hint.toHtmlEscaped());
}

TShiftState shiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    // Keys and buttons are collected as bits: Shift with the left button held gives ssShift |
    // ssLeft.
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

} // namespace

QWidget *qtWidget(const TControl *element)
{
    // The cast goes across from the peer interface to the QWidget base of the same object. It
    // gives null when there is no peer or the peer is no widget.
    return element ? dynamic_cast<QWidget *>(element->Peer()) : nullptr;
}

TControl *elementOf(const QObject *widget)
{
    // The cast also matches classes derived from ElementWidget, such as labels and panels. The
    // list and the form have other bases and need their own tests.
    if (auto *e = qobject_cast<const ElementWidget *>(widget))
        return &e->element();
    if (auto *l = qobject_cast<const ListWidget *>(widget))
        return &l->list();
    if (auto *f = qobject_cast<const FormWidget *>(widget))
        return &f->form();
    return nullptr;
}

QColor qtColor(TColor color)
{
    return QColor(color.r, color.g, color.b);
}

QImage qtImage(const TBitmap &bitmap)
{
    if (bitmap.empty())
        return {};
    // Shares the pixels: valid while the bitmap is.
    return QImage(reinterpret_cast<const uchar *>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                  bitmap.width * 4, QImage::Format_RGB32);
}

// ---- Elements drawn on their parent's surface

ElementWidget::ElementWidget(TControl &element, QWidget *parent) : QWidget(parent), element_(element)
{
    prepareQt();
    // Without tracking, no-button moves would never reach the element.
    setMouseTracking(true);
    // Bounds and visibility are read at once, since the element may have had them before its
    // widget existed. Qt also keeps a child added to a visible parent hidden until it is shown
    // explicitly.
    place(*this, element);
    setVisible(element.Visible());
}

void ElementWidget::visibleChanged()
{
    setVisible(element_.Visible());
}

void ElementWidget::boundsChanged()
{
    place(*this, element_);
}

void ElementWidget::identityChanged()
{
    setObjectName(QString::fromStdString(element_.Name));
    setAccessibleName(qtText(element_.AccessibleName()));
}

void ElementWidget::hintChanged()
{
    const QString hint = qtText(element_.Hint());
    // An empty text removes the tooltip, so turning ShowHint off takes effect here too.
    setToolTip(element_.ShowHint() ? toolTipFor(hint) : QString());
    switch (element_.Cursor()) {
    case TCursor::HandPoint: setCursor(Qt::PointingHandCursor); break;
    case TCursor::Busy: setCursor(Qt::WaitCursor); break;
    // Without a cursor of its own the widget shows its parent's.
    case TCursor::Default: unsetCursor(); break;
    }
}

void ElementWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Accepting keeps Qt from passing the event on to the parent widget, whose element would
    // otherwise get the movement as well, with another origin.
    event->accept();
    const QPoint at = event->position().toPoint();
    element_.MouseMove(shiftOf(event->modifiers(), event->buttons()), at.x(), at.y());
}

void ElementWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        element_.LeftPressed();
}

// The second press of a double click is no click of its own.
void ElementWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ElementWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Every release is told, but only a left one inside the widget passes true. Qt sends the
    // release to the widget that was pressed even when the pointer has left it, so a press dragged
    // outside ends with false.
    element_.ButtonReleased(event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()));
}

void ImageWidget::paintEvent(QPaintEvent *)
{
    const TBitmap *picture = nullptr;
    // The pointer stays null unless the call gets as far as setting it, and then nothing is drawn.
    dispatchEvent([&] { picture = &image_.Picture(); });
    if (!picture || picture->empty())
        return;
    const QImage shown = qtImage(*picture);
    QPainter painter(this);
    // Stretching fills the whole widget without keeping proportions; otherwise the picture keeps
    // its size at the top left and is cut off at the widget's edges.
    if (image_.Stretch)
        painter.drawImage(rect(), shown);
    else
        painter.drawImage(QPoint(0, 0), shown);
}

LabelWidget::LabelWidget(TLabel &label, QWidget *parent) : ElementWidget(label, parent), label_(label)
{
    // Done here rather than in the factory, as it is for images and gauges.
    stackBelowChildWindows(*this);
}

void LabelWidget::lookChanged()
{
    setFont(qtFont(label_.Font()));
    if (label_.HasFontColor()) {
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, qtColor(label_.FontColor()));
        setPalette(colours);
    }
    update();
}

int LabelWidget::textFlags() const
{
    int flags = 0;
    switch (label_.Alignment) {
    case THorzAlign::Left: flags |= Qt::AlignLeft; break;
    case THorzAlign::Center: flags |= Qt::AlignHCenter; break;
    case THorzAlign::Right: flags |= Qt::AlignRight; break;
    }
    switch (label_.Layout) {
    case TVertAlign::Top: flags |= Qt::AlignTop; break;
    case TVertAlign::Center: flags |= Qt::AlignVCenter; break;
    case TVertAlign::Bottom: flags |= Qt::AlignBottom; break;
    }
    // Used for both measuring and painting, so that the two agree on line breaks. Without
    // wrapping, line breaks in the caption count as spaces.
    return flags | (label_.WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

TSize LabelWidget::textExtent() const
{
    // Takes the font from the element, not the widget, so the measure is right even before
    // lookChanged has run.
    const QFontMetrics metrics(qtFont(label_.Font()));
    const int width = label_.BoundsRect().width;
    // 1 << 20 (1048576 pixels) stands for no limit. A wrapped label is limited in width only: one
    // 200 wide is measured in a box of 200 by 1048576.
    const QRect bounds = label_.WordWrap ? QRect(0, 0, width, 1 << 20) : QRect(0, 0, 1 << 20, 1 << 20);
    // Alignment only moves the text within the box and does not matter to its size, so the text is
    // measured from the top left.
    const int flags = textFlags() & ~int(Qt::AlignVertical_Mask | Qt::AlignRight | Qt::AlignHCenter);
    const QRect text = metrics.boundingRect(bounds, flags, qtText(label_.Caption()));
    // A wrapped label keeps its width and reports the height it needs. An empty caption still has
    // the height of one line.
    return {label_.WordWrap ? width : text.width(), qMax(text.height(), metrics.height())};
}

void LabelWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A transparent label paints no background, so the parent's surface shows behind the text.
    if (!label_.Transparent)
        painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(rect(), textFlags(), qtText(label_.Caption()));
}

void GaugeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(0, 0, w, h, Qt::black);
    // Leaves a black border one pixel wide: a gauge 102 wide has 100 pixels inside. The fill below
    // starts at the same inner edge, and its width is not limited here, so FillWidth() must stay
    // within w - 2.
    painter.fillRect(1, 1, w - 2, h - 2, qtColor(gauge_.BackColor));
    const int fill = gauge_.FillWidth();
    if (fill > 0)
        painter.fillRect(1, 1, fill, h - 2, qtColor(gauge_.ForeColor));
}

PanelWidget::PanelWidget(TPanel &panel, QWidget *parent) : ElementWidget(panel, parent)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Light));
    setPalette(colours);
    setAutoFillBackground(true);
    // Set on construction so that surface elements created later in the same parent find the mark
    // and go below the panel.
    setProperty(childWindowProperty, true);
}

// ---- The track list

namespace {
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(ListWidget *list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the height comes from the element; the width stays that of the text as the style
        // measures it.
        return {QStyledItemDelegate::sizeHint(option, index).width(), list_->list().ItemHeight()};
    }

private:
    ListWidget *list_;
};
} // namespace

ListWidget::ListWidget(TListBox &list, QWidget *parent) : QListWidget(parent), list_(list)
{
    prepareQt();
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt then takes the size of one row for all of them, which is right only while the delegate
    // gives each row the same height.
    setUniformItemSizes(true);
    // The list is the delegate's parent and so frees it; setItemDelegate takes no ownership.
    setItemDelegate(new FixedHeightDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::StrongFocus);
    setProperty(childWindowProperty, true);
}

void ListWidget::boundsChanged()
{
    place(*this, list_);
}

void ListWidget::identityChanged()
{
    setObjectName(QString::fromStdString(list_.Name));
    setAccessibleName(qtText(list_.AccessibleName()));
}

void ListWidget::itemAppended()
{
    // Expects one call for each entry, made after the element has added it, because it always
    // takes the last one.
    addItem(qtText(list_.ItemText(list_.Count() - 1)));
}

void ListWidget::itemIndexChanged()
{
    const int index = list_.ItemIndex();
    // Covers both no choice (a negative index) and an index for which the view has no row yet.
    if (index < 0 || index >= count()) {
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
    // Reports the index the element holds after the change, not the one asked for.
    list_.SelectedByUser(list_.ItemIndex());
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
        const int before = list_.ItemIndex();
        // The base class works out the new row, including page steps and the ends of the list.
        QListWidget::keyPressEvent(event);
        // The view has moved its own current row, so the element is brought into line before the
        // choice is reported. From entry 2, Down makes the row 3, the element takes 3, and 3 is
        // reported because it differs from 2.
        if (currentRow() >= 0 && list_.ItemIndex() != currentRow())
            list_.setItemIndex(currentRow());
        if (list_.ItemIndex() != before)
            list_.SelectedByUser(list_.ItemIndex());
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The list has one column, so sideways is along it.
        QKeyEvent along(event->type(), event->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down,
                        event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
        keyPressEvent(&along);
        // Qt looks at the original event to decide whether the key was used, so the answer is
        // copied back from the substitute.
        event->setAccepted(along.isAccepted());
        return;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Left to the base class, so that Tab can move the focus on.
        QListWidget::keyPressEvent(event);
        return;
    default:
        if (searchByTyping(event))
            return;
        // An ignored key goes on to the parent widget.
        event->ignore();
    }
}

bool ListWidget::searchByTyping(QKeyEvent *event)
{
    const bool backspace = event->key() == Qt::Key_Backspace;
    const QString typed = event->text();
    // Shift is allowed, as capitals need it; with Ctrl or Alt held the key is not taken as typing.
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!backspace && !printable)
        return false;
    event->accept();
    // A steady clock, so setting the system time cannot upset the intervals between keys. Only
    // differences between these values have a meaning.
    const int64_t atMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    if (backspace)
        list_.SearchBackspace(atMs);
    else
        list_.SearchTyped(stdText(typed), atMs);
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
    // The empty space below the entries gives an invalid index, and the choice stays as it was.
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
    // The second press counts as a choice too, so a double click on an entry reports it twice.
    mousePressEvent(event);
}

// ---- Windows

FormWidget::FormWidget(TForm &form)
    : QWidget(form.Owner() ? qtWidget(form.Owner()) : nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | (form.Owner() ? Qt::Tool : Qt::Window)),
      form_(form)
{
    prepareQt();
    // The widget belongs to the unique_ptr from makePeer, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(qtFont(form.Font));
    if (form.Owner()) {
        // The system's close key, which a tool window does not always get
        // from the window manager.
        auto *closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
        // Takes the same way as the close box, through closeEvent.
        connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    }
}

void FormWidget::visibleChanged()
{
    setVisible(form_.Visible());
}

void FormWidget::boundsChanged()
{
    const TRect &r = form_.BoundsRect();
    // For a window, pos() and move() mean the outer corner with the frame, while the size is that
    // of the inside. Asking only for what differs also ends the round if setBounds in resizeEvent
    // leads back here.
    if (pos() != QPoint(r.left, r.top))
        move(r.left, r.top);
    if (size() != QSize(r.width, r.height))
        setFixedSize(r.width, r.height);
}

void FormWidget::captionChanged()
{
    setWindowTitle(qtText(form_.Caption()));
}

void FormWidget::setTabOrder(const std::vector<TControl *> &stops)
{
    // Links neighbours in pairs: A, B, C gives A to B, then B to C. With fewer than two stops
    // nothing is done. Each stop must already have its widget.
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(qtWidget(stops[i - 1]), qtWidget(stops[i]));
}

void FormWidget::activate()
{
    // Raising only changes the stacking; the keyboard focus has to be asked for separately.
    raise();
    activateWindow();
}

TRect FormWidget::frameRect() const
{
    const QRect r = frameGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

void FormWidget::closeEvent(QCloseEvent *event)
{
    // Keeps Qt from hiding the window itself. What closing means is up to the form, and the window
    // is shown or hidden through visibleChanged.
    event->ignore();
    dispatchEvent([this] { form_.Close(); });
}

// The window manager may give the window another size than asked for; the
// anchored elements follow what it has.
void FormWidget::resizeEvent(QResizeEvent *)
{
    const TRect &r = form_.BoundsRect();
    // Asked for 400 by 300 but given 400 by 280, the form gets bounds of 400 by 280 at its old
    // position. When the sizes agree, the resize came from the form and there is nothing to tell.
    if (r.width != width() || r.height != height())
        form_.setBounds({r.left, r.top, width(), height()});
}

// ---- Timer

namespace {
class TimerObject final : public TimerPeer {
public:
    explicit TimerObject(TTimer &timer) : timer_(timer)
    {
        qtTimer_.setSingleShot(true);
        // Capturing this is sound because the timer is a member: the connection ends with it.
        QObject::connect(&qtTimer_, &QTimer::timeout, [this] { timer_.Tick(); });
    }
    // Starting a running timer begins its wait afresh, so at most one tick is pending.
    void scheduleTick(int milliseconds) override { qtTimer_.start(std::max(milliseconds, 0)); }
    void cancel() override { qtTimer_.stop(); }

private:
    TTimer &timer_;
    QTimer qtTimer_;
};
} // namespace

// ---- Factories

std::unique_ptr<ControlPeer> makePeer(TImage &image)
{
    // The caller owns the widget, but a Qt parent deletes its remaining children as well, so the
    // peer has to be destroyed before the parent's widget.
    auto widget = std::make_unique<ImageWidget>(image, parentWidget(image));
    stackBelowChildWindows(*widget);
    return widget;
}

std::unique_ptr<LabelPeer> makePeer(TLabel &label)
{
    // Joins the widget with the label's peer interface. A function inherited from one base does
    // not override that of the other, so each is forwarded by name.
    struct Peer final : LabelWidget, LabelPeer {
        using LabelWidget::LabelWidget;
        void visibleChanged() override { LabelWidget::visibleChanged(); }
        void boundsChanged() override { LabelWidget::boundsChanged(); }
        void hintChanged() override { LabelWidget::hintChanged(); }
        void lookChanged() override { LabelWidget::lookChanged(); }
        void identityChanged() override { LabelWidget::identityChanged(); }
        TSize textExtent() const override { return LabelWidget::textExtent(); }
    };
    return std::make_unique<Peer>(label, parentWidget(label));
}

std::unique_ptr<ControlPeer> makePeer(TPanel &panel)
{
    return std::make_unique<PanelWidget>(panel, parentWidget(panel));
}

std::unique_ptr<ControlPeer> makePeer(TGauge &gauge)
{
    auto widget = std::make_unique<GaugeWidget>(gauge, parentWidget(gauge));
    stackBelowChildWindows(*widget);
    return widget;
}

std::unique_ptr<ListBoxPeer> makePeer(TListBox &list)
{
    return std::make_unique<ListWidget>(list, parentWidget(list));
}

std::unique_ptr<FormPeer> makePeer(TForm &form)
{
    // No parent is passed here, because the constructor takes the widget of the form's owner.
    return std::make_unique<FormWidget>(form);
}

std::unique_ptr<TimerPeer> makePeer(TTimer &timer)
{
    return std::make_unique<TimerObject>(timer);
}
