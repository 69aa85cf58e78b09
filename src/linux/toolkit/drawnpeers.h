#pragma once
// The elements drawn on their parent's surface: pictures, labels, the
// gauge. Each is a widget of its own, below its parent's child windows.

#include "childwindow.h"
#include "widget.h"
#include "toolkit/gauge.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/peers.h"

// The peer of an element drawn on its parent's surface. `Interface`:
// ControlPeer or a peer interface made on it.
template <class Interface = ControlPeer>
class DrawnPeer : public ElementWidget, public Interface {
public:
    void visibleChanged() override { setVisible(element().Visible()); }
    void boundsChanged() override { placeWidget(*this, element()); }
    void hintChanged() override { showHint(); }
    void lookChanged() override { update(); }
    void identityChanged() override { nameWidget(*this, element()); }

protected:
    DrawnPeer(TControl &element, QWidget *parent) : ElementWidget(element, parent) { stackBelowChildWindows(*this); }
};

class ImageWidget : public DrawnPeer<ControlPeer> {
    Q_OBJECT
public:
    ImageWidget(TImage &image, QWidget *parent) : DrawnPeer(image, parent), image_(image) {}
    TImage &image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TImage &image_;
};

class LabelWidget : public DrawnPeer<LabelPeer> {
    Q_OBJECT
public:
    LabelWidget(TLabel &label, QWidget *parent) : DrawnPeer(label, parent), label_(label) {}
    TLabel &label() const { return label_; }
    void lookChanged() override;
    TSize textExtent() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int textFlags() const;
    TLabel &label_;
};

class GaugeWidget : public DrawnPeer<ControlPeer> {
    Q_OBJECT
public:
    GaugeWidget(TGauge &gauge, QWidget *parent) : DrawnPeer(gauge, parent), gauge_(gauge) {}
    TGauge &gauge() const { return gauge_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TGauge &gauge_;
};
