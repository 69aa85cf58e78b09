#pragma once
// File names as the file system holds them. A name that is not valid UTF-8
// keeps each stray byte as a lone surrogate (U+DC80 + byte), so that the
// name shown in the list opens exactly the same file again.

#include <QByteArray>
#include <QString>
#include <optional>

QString decodeFileName(const QByteArray &bytes);
QByteArray encodeFileName(const QString &name);

// The file:// URL of an absolute path: the name's very bytes,
// percent-encoded, so that it names the file even when the name is not
// valid UTF-8.
QString localFileUrl(const QString &absolutePath);
// The path a file:// URL names, byte for byte; none for another scheme or
// host. "file://localhost/..." is "file:///..." (RFC 8089).
std::optional<QString> localFileOfUrl(const QString &url);
