// The logo plate of the display pictures: a light plate with rounded corners
// and a thin darker border, carrying our emblem (a dark-blue crescent
// cradling a disc, like a sound rising over the horizon) and the word
// "Lumetra" in our own geometric lettering. The letters are built from lines
// and arcs here rather than taken from a font, so the picture comes out the
// same on every machine.
#include "skingen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

namespace skingen {

namespace {

const QColor kEmblem(6, 54, 125);
const QColor kLettering(14, 44, 96);

// Letters on a baseline at y = 0 with an x-height of 1 (y grows downwards).
// Each returns its centre line and advances pen by its width.
using Letter = void (*)(QPainterPath &, double &pen);

void letterL(QPainterPath &p, double &pen)
{
    p.moveTo(pen, -1.45);
    p.lineTo(pen, 0);
    p.lineTo(pen + 0.62, 0);
    pen += 0.62;
}

void letterU(QPainterPath &p, double &pen)
{
    p.moveTo(pen, -1);
    p.lineTo(pen, -0.4);
    p.arcTo(QRectF(pen, -0.8, 0.8, 0.8), 180, 180);
    p.moveTo(pen + 0.8, -1);
    p.lineTo(pen + 0.8, 0);
    pen += 0.8;
}

void letterM(QPainterPath &p, double &pen)
{
    p.moveTo(pen, 0);
    p.lineTo(pen, -1);
    for (double x : {pen, pen + 0.62}) {
        p.moveTo(x, -0.69);
        p.arcTo(QRectF(x, -1, 0.62, 0.62), 180, -180);
        p.lineTo(x + 0.62, 0);
    }
    pen += 1.24;
}

void letterE(QPainterPath &p, double &pen)
{
    const QRectF bowl(pen, -1, 0.92, 1);
    p.moveTo(bowl.left(), -0.5);
    p.lineTo(bowl.right(), -0.5);
    p.arcTo(bowl, 0, 305);
    pen += 0.92;
}

void letterT(QPainterPath &p, double &pen)
{
    p.moveTo(pen + 0.2, -1.32);
    p.lineTo(pen + 0.2, -0.22);
    p.arcTo(QRectF(pen + 0.2, -0.44, 0.44, 0.44), 180, 90);
    p.lineTo(pen + 0.52, 0);
    p.moveTo(pen - 0.04, -1);
    p.lineTo(pen + 0.52, -1);
    pen += 0.52;
}

void letterR(QPainterPath &p, double &pen)
{
    p.moveTo(pen, 0);
    p.lineTo(pen, -1);
    p.moveTo(pen, -0.52);
    p.cubicTo(pen, -0.86, pen + 0.26, -1.0, pen + 0.58, -0.97);
    pen += 0.58;
}

void letterA(QPainterPath &p, double &pen)
{
    p.addEllipse(QRectF(pen, -1, 0.9, 1));
    p.moveTo(pen + 0.9, -1);
    p.lineTo(pen + 0.9, 0);
    pen += 0.9;
}

QPainterPath lettering()
{
    constexpr double stroke = 0.27, gap = 0.3;
    QPainterPath centre;
    double pen = 0;
    for (Letter letter : {letterL, letterU, letterM, letterE, letterT, letterR, letterA}) {
        letter(centre, pen);
        pen += stroke + gap;
    }
    QPainterPathStroker stroker;
    stroker.setWidth(stroke * 100);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Enlarged before stroking, for the same reason as the emblem below.
    return stroker.createStroke(QTransform::fromScale(100, 100).map(centre)).simplified();
}

// The emblem in a unit frame around its centre: a crescent open to the upper
// right with a disc resting in its hollow.
QPainterPath emblem()
{
    QPainterPath outer, hollow, disc;
    // Built at 100 units to the radius: the path operations flatten curves
    // with a fixed tolerance, which would show as corners at unit scale.
    outer.addEllipse(QPointF(0, 0), 100, 100);
    hollow.addEllipse(QPointF(30, -24), 78, 78);
    disc.addEllipse(QPointF(30, -20), 36, 36);
    return outer.subtracted(hollow).united(disc);
}

// Scales path into box, keeping its proportions, centred in the box.
QPainterPath fitted(const QPainterPath &path, const QRectF &box)
{
    const QRectF from = path.boundingRect();
    const double scale = std::min(box.width() / from.width(), box.height() / from.height());
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(scale, scale);
    t.translate(-from.center().x(), -from.center().y());
    return t.map(path);
}

} // namespace

void drawLogoPlate(QImage &picture)
{
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    // Half-pixel edges: the border falls exactly on the plate's outer pixels.
    const QRectF plate = QRectF(kLogoPlate).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(0, plate.top(), 0, plate.bottom());
    face.setColorAt(0, QColor(251, 251, 252));
    face.setColorAt(1, QColor(225, 227, 232));
    p.setPen(QPen(QColor(128, 134, 146), 1));
    p.setBrush(face);
    p.drawRoundedRect(plate, 7, 7);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    p.drawLine(QPointF(plate.left() + 7, plate.top() + 1), QPointF(plate.right() - 7, plate.top() + 1));

    const QPainterPath mark = fitted(emblem(), QRectF(72, 59, 54, 57));
    QLinearGradient depth(mark.boundingRect().topLeft(), mark.boundingRect().bottomRight());
    depth.setColorAt(0, kEmblem.lighter(135));
    depth.setColorAt(0.45, kEmblem);
    depth.setColorAt(1, kEmblem.darker(125));
    p.setPen(Qt::NoPen);
    p.setBrush(depth);
    p.drawPath(mark);

    const QPainterPath word = fitted(lettering(), QRectF(136, 70, 114, 34));
    p.setBrush(kLettering);
    p.drawPath(word);

    // A thin accent rule under the word, in a lighter blue.
    const QRectF under = word.boundingRect();
    p.fillRect(QRectF(under.left() + 1, under.bottom() + 5, under.width() - 2, 1.5), QColor(74, 124, 196));
}

} // namespace skingen
