#pragma once
// Skin pictures are baseline JPEG images embedded in the executable and
// decoded with libjpeg when a window is made.

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes JPEG bytes into an RGB image; raises EInvalidGraphic with `name`
// in the message when the data is not a picture libjpeg can read.
QImage decodeJpeg(const QByteArray &data, const QString &name);

// Loads and decodes an embedded picture (":/skin/<name>"); raises
// EInvalidGraphic when it is missing or damaged.
QImage loadSkinPicture(const QString &name);
