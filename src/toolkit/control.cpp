#include "control.h"

#include "dispatch.h"

#include <QMouseEvent>
#include <QTextDocument>

TControl::TControl(QWidget *parent) : QWidget(parent)
{
    // Without tracking, no-button moves would never reach the element.
    setMouseTracking(true);
}

// A tooltip that looks like markup would be drawn as rich text; a hint is
// plain text (it can hold a file name), so such a one goes as escaped HTML
// that shows exactly its characters, spaces and all, on one line.
static QString toolTipFor(const QString &hint)
{
    if (!Qt::mightBeRichText(hint))
        return hint;
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(hint.toHtmlEscaped());
}

void TControl::setHint(const QString &hint)
{
    hint_ = hint;
    setToolTip(showHint_ ? toolTipFor(hint_) : QString());
}

void TControl::setShowHint(bool show)
{
    showHint_ = show;
    setToolTip(showHint_ ? toolTipFor(hint_) : QString());
}

void TControl::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (OnMouseMove) {
        const QPoint at = event->position().toPoint();
        dispatchEvent([&] { OnMouseMove(this, event->modifiers(), at.x(), at.y()); });
    }
}

void TControl::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
}

// The second press of a double click is no click of its own.
void TControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void TControl::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool click = pressed_ && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && OnClick)
        dispatchEvent([&] { OnClick(this); });
}

namespace {
// One axis of the anchor rule: returns the new start and length.
std::pair<int, int> anchorAxis(bool nearEdge, bool farEdge, int start, int length,
                               int designedParent, int parentNow)
{
    const int farDistance = designedParent - (start + length);
    if (nearEdge && farEdge)
        return {start, parentNow - farDistance - start};
    if (farEdge)
        return {parentNow - farDistance - length, length};
    return {start, length};
}
}

void applyAnchors(QWidget *parent, QSize designed)
{
    for (QObject *child : parent->children()) {
        auto *control = qobject_cast<TControl *>(child);
        if (!control || control->isWindow() || control->Anchors == (akLeft | akTop))
            continue;
        const QRect rect = control->DesignedRect;
        const unsigned anchors = control->Anchors;
        const auto [x, w] = anchorAxis(anchors & akLeft, anchors & akRight, rect.x(), rect.width(),
                                       designed.width(), parent->width());
        const auto [y, h] = anchorAxis(anchors & akTop, anchors & akBottom, rect.y(), rect.height(),
                                       designed.height(), parent->height());
        control->setGeometry(x, y, w, h);
    }
}
