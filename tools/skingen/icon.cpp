// The application icon: a glossy blue round button carrying a white play
// triangle, on a transparent background. The same design is drawn at each
// size (rather than scaled from one large picture) so that the small icons
// keep a crisp rim and triangle; the SVG repeats it for scalable use.
#include "skingen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace skingen {

namespace {

// Design units: a 256 x 256 canvas.
constexpr double kCentre = 128, kRadius = 120;
const QPolygonF kTriangle{QPointF(101, 78), QPointF(101, 178), QPointF(188, 128)};

} // namespace

QImage iconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double unit = size / 256.0;
    p.scale(unit, unit);

    // Rim: at least one pixel wide whatever the size.
    const double rim = std::max(1.0, size / 40.0) / unit;
    QRadialGradient body(QPointF(kCentre, 150), 132);
    body.setColorAt(0, QColor(72, 162, 250));
    body.setColorAt(0.68, QColor(22, 98, 212));
    body.setColorAt(1, QColor(8, 50, 142));
    p.setPen(QPen(QColor(4, 34, 98), rim));
    p.setBrush(body);
    p.drawEllipse(QPointF(kCentre, kCentre), kRadius - rim / 2, kRadius - rim / 2);

    // Gloss: a light cap over the upper half, fading downwards, and a faint
    // glow of reflected light at the bottom.
    QPainterPath circle;
    circle.addEllipse(QPointF(kCentre, kCentre), kRadius - rim, kRadius - rim);
    p.setClipPath(circle);
    p.setPen(Qt::NoPen);
    QLinearGradient cap(0, 14, 0, 132);
    cap.setColorAt(0, QColor(255, 255, 255, 210));
    cap.setColorAt(1, QColor(255, 255, 255, 24));
    p.setBrush(cap);
    p.drawEllipse(QRectF(38, 12, 180, 124));
    QRadialGradient glow(QPointF(kCentre, 236), 90);
    glow.setColorAt(0, QColor(130, 210, 255, 120));
    glow.setColorAt(1, QColor(130, 210, 255, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(kCentre, 236), 100, 60);
    p.setClipping(false);

    // The play triangle, with a soft shadow where there are pixels enough.
    if (size >= 32) {
        p.setBrush(QColor(2, 30, 90, 90));
        p.drawPolygon(kTriangle.translated(0, 5));
    }
    p.setBrush(Qt::white);
    p.drawPolygon(kTriangle);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QString iconSvg()
{
    return QStringLiteral(R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <radialGradient id="body" cx="128" cy="150" r="132" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#48a2fa"/>
      <stop offset="0.68" stop-color="#1662d4"/>
      <stop offset="1" stop-color="#08328e"/>
    </radialGradient>
    <linearGradient id="cap" x1="0" y1="14" x2="0" y2="132" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#fff" stop-opacity="0.82"/>
      <stop offset="1" stop-color="#fff" stop-opacity="0.09"/>
    </linearGradient>
    <radialGradient id="glow" cx="128" cy="236" r="90" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#82d2ff" stop-opacity="0.47"/>
      <stop offset="1" stop-color="#82d2ff" stop-opacity="0"/>
    </radialGradient>
    <clipPath id="inside"><circle cx="128" cy="128" r="114"/></clipPath>
  </defs>
  <circle cx="128" cy="128" r="117" fill="url(#body)" stroke="#042262" stroke-width="6"/>
  <g clip-path="url(#inside)">
    <ellipse cx="128" cy="74" rx="90" ry="62" fill="url(#cap)"/>
    <ellipse cx="128" cy="236" rx="100" ry="60" fill="url(#glow)"/>
  </g>
  <polygon points="101,83 101,183 188,133" fill="#021e5a" fill-opacity="0.35"/>
  <polygon points="101,78 101,178 188,128" fill="#fff"/>
</svg>
)svg");
}

} // namespace skingen
