/*
 * Turns a track's cover bytes into a file in the user's cache and returns its URL. mprisCoverUrl
 * answers repeated requests from its last result and otherwise has writtenCopy find or create the
 * file.
 */
#include "mpriscover.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString extensionOf(const QString &type)
{
    if (type == QLatin1String("image/jpeg"))
        return QStringLiteral(".jpg");
    if (type == QLatin1String("image/png"))
        return QStringLiteral(".png");
    if (type == QLatin1String("image/gif"))
        return QStringLiteral(".gif");
    return QStringLiteral(".img");
}

QString writtenCopy(const QByteArray &picture, const QString &type)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = cache + QStringLiteral("/lumetra/covers");
    const QString name = QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex())
                         + extensionOf(type);
    const QString path = folder + QLatin1Char('/') + name;
    // The name is the hash of the bytes: a file there of the right size
    // was written whole (QSaveFile) from these very bytes.
    const QFileInfo existing(path);
    // A file of another size is written anew.
    if (!(existing.isFile() && existing.size() == picture.size())) {
        if (!QDir().mkpath(folder))
            return {};
        // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves
        // no partial cover under the final name.
        QSaveFile copy(path);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(picture) != picture.size() || !copy.commit())
            return {};
    }
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

} // namespace

QString mprisCoverUrl(const QByteArray &picture, const QString &type)
{
    static QByteArray lastPicture;
    static QString lastUrl;
    if (picture.isEmpty())
        return {};
    // The sharing test is a cheap pointer check; bytes are compared only when it fails.
    if (picture.isSharedWith(lastPicture) || picture == lastPicture)
        return lastUrl;
    lastUrl = writtenCopy(picture, type);
    // Keeping this shared copy holds the bytes alive, so a later sharing match cannot come from
    // reused memory.
    lastPicture = picture;
    return lastUrl;
}
