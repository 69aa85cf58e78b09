/*
 * Shows a TForm as a top-level Qt window and keeps the two in step. Changes of the form reach the
 * window through the peer's methods, while a resize or a close request from the window system goes
 * back to the form. boundsChanged and resizeEvent act only on a difference, which keeps them from
 * setting each other off without end.
 */
#include "formpeer.h"

#include "widget.h"
#include "linux/system/filenames.h"
#include "toolkit/dispatch.h"

#include <QCloseEvent>
#include <QShortcut>

FormWidget::FormWidget(TForm &form)
    : QWidget(form.Owner() ? qtWidget(form.Owner()) : nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | (form.Owner() ? Qt::Tool : Qt::Window)),
      form_(form)
{
    prepareQt();
    // The peer is owned by the unique_ptr from makePeer, so Qt must not delete it on closing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(qtFont(form.Font));
    if (form.Owner()) {
        // The system's close key, which a tool window does not always get
        // from the window manager.
        auto *closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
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
    // Qt links stops in pairs: A, B, C becomes A to B, then B to C. Fewer than two stops leave
    // nothing to link.
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(qtWidget(stops[i - 1]), qtWidget(stops[i]));
}

void FormWidget::activate()
{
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
    // Refused so that Qt does not hide the window by itself; the form's Close() decides, and
    // visibleChanged applies the form's visibility.
    event->ignore();
    dispatchEvent([this] { form_.Close(); });
}

// The window manager may give the window another size than asked for; the
// anchored elements follow what it has.
void FormWidget::resizeEvent(QResizeEvent *)
{
    const TRect &r = form_.BoundsRect();
    if (r.width != width() || r.height != height())
        form_.setBounds({r.left, r.top, width(), height()});
}

std::unique_ptr<FormPeer> makePeer(TForm &form)
{
    return std::make_unique<FormWidget>(form);
}
