#pragma once
// A child window holding other elements; keeps its anchored children in
// place when its size changes.

#include "control.h"

class TPanel : public TControl {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent);
    void setColor(const QColor &color);
    QSize DesignedClientSize;

protected:
    void resizeEvent(QResizeEvent *) override;
};
