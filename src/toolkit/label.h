#pragma once
// A text label drawn on its parent's surface. Transparent labels paint no
// background, so the skin shows between the letters.

#include "control.h"

#include <QColor>

class TLabel : public TControl {
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent);

    QString Caption() const { return caption_; }
    void setCaption(const QString &caption);
    QColor FontColor() const { return palette().color(QPalette::WindowText); }
    void setFontColor(const QColor &color);

    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignTop;
    bool Transparent = false;
    bool WordWrap = false;
    // Sized to its text: the top-left corner stays, the box follows the text.
    bool AutoSize = false;
    void adjustToText();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int textFlags() const;
    QString caption_;
};
