/*
 * A 5 ms timer polls for an active modal message box, records it, hands it to the callback if
 * there is one, and closes it. Records are only appended, so an index is enough to tell new ones
 * from those already taken. Both delayed starts of the timer check stopped_ first, which makes a
 * stop() final.
 */
#include "boxwatch.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

ErrorBoxWatch::ErrorBoxWatch(std::function<void(const Box &)> whileOpen, int startAfterMs)
    : whileOpen_(std::move(whileOpen))
{
    // A box runs its own loop, in which timers still fire; a few
    // milliseconds keep a session's pace without noticeable cost.
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &ErrorBoxWatch::poll);
    clock_.start();
    if (startAfterMs > 0)
        QTimer::singleShot(startAfterMs, this, [this] {
            if (!stopped_)
                timer_.start();
        });
    else
        timer_.start();
}

void ErrorBoxWatch::poll()
{
    const QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || box->isHidden())
        return;
    const QWidget *owner = box->parentWidget();
    boxes_.append({box->windowTitle(), box->text(), box->textFormat(), clock_.elapsed(),
                   owner ? owner->objectName() : QString()});
    if (whileOpen_) {
        // A callback that runs an event loop would otherwise let poll() record the same box again.
        timer_.stop();
        // The callback may delete this watch, after which no member may be touched.
        const QPointer<ErrorBoxWatch> alive(this);
        whileOpen_(boxes_.last());
        if (!alive)
            return;
        if (!box.isNull())
            box->close();
        // The callback may have ended the watch.
        if (!stopped_)
            timer_.start();
        return;
    }
    box->close();
}

QStringList ErrorBoxWatch::texts() const
{
    QStringList result;
    for (const Box &box : boxes_)
        result << box.text;
    return result;
}

QStringList ErrorBoxWatch::takeSeen()
{
    QStringList result;
    for (qsizetype i = taken_; i < boxes_.size(); ++i)
        result << describe(boxes_.at(i));
    // With three boxes and taken_ at 1, this call returned entries 1 and 2, and the next starts at
    // 3.
    taken_ = boxes_.size();
    return result;
}

QString describe(const ErrorBoxWatch::Box &box)
{
    return box.caption + QStringLiteral(": ") + box.text;
}
