#pragma once
// Watches for the program's error box (any application-modal message box)
// while it lives: records what it showed and closes it, as the user would,
// so that a box opened in the middle of an action cannot hang the caller.
// One watcher for every test that meets boxes; only one watch should live
// at a time, or an earlier one takes the box a later one waits for.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class ErrorBoxWatch : public QObject {
    Q_OBJECT
public:
    struct Box {
        QString caption;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        // Since the watch began, or since restartClock().
        qint64 afterMs = 0;
        // The name of the window the box stands over; empty for none.
        QString owner;
    };
    // `whileOpen` runs for each box while it is still open (the watch
    // pauses meanwhile); the box is closed after it returns, unless it
    // closed itself meanwhile. `startAfterMs` delays the first look.
    explicit ErrorBoxWatch(std::function<void(const Box &)> whileOpen = {}, int startAfterMs = 0);

    // Every box seen, oldest first.
    const QList<Box> &boxes() const { return boxes_; }
    int count() const { return int(boxes_.size()); }
    // Their texts, oldest first.
    QStringList texts() const;
    // The boxes seen since the last call, as "caption: text", oldest first.
    QStringList takeSeen();
    // No more looks; the boxes seen stay.
    void stop()
    {
        stopped_ = true;
        timer_.stop();
    }

    void restartClock() { clock_.restart(); }
    qint64 elapsed() const { return clock_.elapsed(); }

private:
    void poll();

    QTimer timer_;
    QElapsedTimer clock_;
    QList<Box> boxes_;
    qsizetype taken_ = 0;
    bool stopped_ = false;
    std::function<void(const Box &)> whileOpen_;
};

// "caption: text" of a box, as messages show it.
QString describe(const ErrorBoxWatch::Box &box);
