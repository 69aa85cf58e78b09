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

// The program's texts are byte strings, UTF-8 by convention, that carry
// file names as the file system holds them. These turn one into Qt's text
// and back without losing a byte (decodeFileName and encodeFileName).
#include <string>
inline QString qtText(const std::string &text)
{
    return decodeFileName(QByteArray::fromStdString(text));
}
inline std::string stdText(const QString &text)
{
    return encodeFileName(text).toStdString();
}
