#pragma once
// The cover picture of the open track as the desktop's media controls take
// it: a file of its own in the user's cache folder, lumetra/covers/ under
// XDG_CACHE_HOME (an absolute one) or ~/.cache, named by the SHA-256 of its
// bytes and given by URL.
//
// The folder stays the user's: a link planted in it is replaced, never
// followed; a folder that is someone else's link, or not the user's, is
// not used. It holds at most coverCacheBound bytes, the covers used most
// recently. Without a usable folder no cover is offered.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QThread;

// All the copies together; the oldest go first.
inline constexpr qint64 coverCacheBound = 20 * 1024 * 1024;

// Writes the picture's copy, or finds it written, and returns its file://
// URL; empty when there is no picture, it is larger than a cover can be,
// or there is no usable folder. It hashes and writes: call it off the
// window's thread.
QString writeCoverCopy(const QByteArray &picture, const QString &type);

// The copies made off the window's thread, one at a time: asked for a
// picture, it answers with the copy's URL once it is made, and nothing
// until then (copied() tells when to ask again). Only the last picture
// asked for is copied.
class MprisCovers : public QObject {
    Q_OBJECT
public:
    MprisCovers();
    // Waits for the copy under way.
    ~MprisCovers() override;

    QString urlOf(const QByteArray &picture, const QString &type);

signals:
    void copied();

private:
    struct Picture {
        QByteArray bytes;
        QString type;
        bool operator==(const Picture &other) const
        {
            return bytes.isSharedWith(other.bytes) || (type == other.type && bytes == other.bytes);
        }
    };
    void startCopy();
    void onCopyDone();

    std::optional<Picture> wanted_;
    std::optional<Picture> copying_;
    std::optional<Picture> done_;
    QString doneUrl_;
    std::unique_ptr<QThread> worker_;
    std::shared_ptr<QString> workerUrl_;
};
