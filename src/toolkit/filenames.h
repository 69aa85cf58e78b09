#pragma once
// File names as the file system holds them. A name that is not valid UTF-8
// keeps each stray byte as a lone surrogate (U+DC80 + byte), so that the
// name shown in the list opens exactly the same file again.

#include <QByteArray>
#include <QString>

QString decodeFileName(const QByteArray &bytes);
QByteArray encodeFileName(const QString &name);
