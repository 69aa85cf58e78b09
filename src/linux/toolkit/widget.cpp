#include "widget.h"

#include "accessible.h"
#include "formpeer.h"
#include "listboxpeer.h"
#include "linux/system/filenames.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTextDocument>
#include <QWindow>

namespace {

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

// The skin's fonts by their nearest faces with Cyrillic letters, what
// assistive technology sees, and the program's end: it ends when its main
// window closes, never because the last window shown went.
void prepareQt()
{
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
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<FormWidget *>(widget); shown && shown->windowHandle() == window)
                form = &shown->form();
        TForm::focusMovedTo(form);
    });
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Serif"), QStringLiteral("DejaVu Serif"));
    installAccessibility();
}

QWidget *qtWidget(const TControl *element)
{
    return element ? dynamic_cast<QWidget *>(element->controlPeer()) : nullptr;
}

TControl *elementOfForTests(const QObject *widget)
{
    if (auto *e = qobject_cast<const ElementWidget *>(widget))
        return &e->element();
    if (auto *l = qobject_cast<const ListWidget *>(widget))
        return &l->list();
    if (auto *f = qobject_cast<const FormWidget *>(widget))
        return &f->form();
    return nullptr;
}

QWidget *qtParentWidget(const TControl &element)
{
    return element.Parent() ? qtWidget(element.Parent()) : nullptr;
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

QFont qtFont(const TFont &font)
{
    QFont result(QString::fromStdString(font.family));
    result.setPixelSize(font.pixelSize);
    return result;
}

void placeWidget(QWidget &widget, const TControl &element)
{
    const TRect &r = element.BoundsRect();
    widget.setGeometry(r.left, r.top, r.width, r.height);
}

void nameWidget(QWidget &widget, const TControl &element)
{
    widget.setObjectName(QString::fromStdString(element.Name));
    widget.setAccessibleName(qtText(element.accessibleName()));
}

ElementWidget::ElementWidget(TControl &element, QWidget *parent) : QWidget(parent), element_(element)
{
    prepareQt();
    // Without tracking, no-button moves would never reach the element.
    setMouseTracking(true);
    placeWidget(*this, element);
    setVisible(element.Visible());
}

void ElementWidget::showHint()
{
    const QString hint = qtText(element_.Hint());
    setToolTip(element_.ShowHint() ? toolTipFor(hint) : QString());
    switch (element_.Cursor()) {
    case TCursor::HandPoint: setCursor(Qt::PointingHandCursor); break;
    case TCursor::Busy: setCursor(Qt::WaitCursor); break;
    case TCursor::Default: unsetCursor(); break;
    }
}

void ElementWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint at = event->position().toPoint();
    element_.mouseMove(shiftOf(event->modifiers(), event->buttons()), at.x(), at.y());
}

void ElementWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        element_.leftPressed();
}

// The second press of a double click is no click of its own.
void ElementWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ElementWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    element_.buttonReleased(event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()));
}
