#pragma once
// The cover picture of the open track as the desktop's media controls take
// it: a file of its own under the user's cache folder, given by URL.

#include <QByteArray>
#include <QString>

// The file:// URL of the picture's copy, named by a hash of its bytes and
// written once; empty when there is no picture or it cannot be written.
// The copy of the last picture asked for is remembered, so asking again
// for the same track costs nothing.
QString mprisCoverUrl(const QByteArray &picture, const QString &type);
