// Shared declarations of the asset generator. Every picture is drawn in
// plain RGB (QImage::Format_RGB32) unless it needs transparency; geometry is
// in pixels of the finished picture.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>

#include <vector>

namespace skingen {

// A picture together with the file name it is saved under.
struct NamedPicture {
    QString file;
    QImage image;
};

// jpegwriter.cpp: baseline JPEG, three components, no chroma subsampling.
void writeJpeg(const QImage &image, const QString &path, int quality = 92);

// blur.cpp: small helpers for masks and colours.
QImage coverageMask(const QSize &size, const QPainterPath &path);   // Format_Alpha8
std::vector<float> gaussianBlur(const QImage &mask, double sigma); // 0..1 per pixel
void blendPixel(QImage &image, int x, int y, QRgb colour, double alpha);
QRgb grey(int level);

// panel.cpp: the control panel background without any glyph.
QImage panelBackground();

// slots.cpp: the transport glyphs, the panel picture with its unlit glyphs
// and the pictures that lie over the panel (highlights, pause, mode toggle).
QImage panelPicture();
std::vector<NamedPicture> slotPictures();

// toggles.cpp: the mode toggle button, drawn in panel coordinates.
enum class ToggleKind { Compact, Full };
void drawToggle(QImage &panel, ToggleKind kind, bool lit);

// frames.cpp: the frame strips and the info window's panel.
QImage leftFrameStrip();
QImage rightFrameStrip();
QImage topFrameStrip();
QImage infoPanel();

// display.cpp and logo.cpp: the two display pictures and their logo plate.
inline constexpr QRect kLogoPlate{59, 46, 203, 83}; // columns 59-261, rows 46-128
QImage displayPicture(bool bright);
void drawLogoPlate(QImage &picture);

// icon.cpp and icowriter.cpp: the application icon.
QImage iconImage(int size); // Format_ARGB32, straight alpha
QString iconSvg();
void writeIco(const QString &path, const std::vector<int> &sizes);

// chime.cpp: the start-up sound.
void writeChime(const QString &path);

} // namespace skingen
