#pragma once
// The Qt widgets that show the toolkit's elements on Linux: each is the
// peer of one element (toolkit/peers.h), shows its state and hands the
// pointer, the keys and the focus back to it.

#include "toolkit/form.h"
#include "toolkit/gauge.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/listbox.h"
#include "toolkit/panel.h"
#include "toolkit/peers.h"
#include "linux/system/filenames.h"

#include <QImage>
#include <QListWidget>
#include <QWidget>

// The widget that shows an element, and the element a widget shows; null
// when there is none.
QWidget *qtWidget(const TControl *element);
// The widget of the element's parent.
QWidget *qtParentWidget(const TControl &element);
// Set on the widgets that are child windows (the panel, the list, the
// player's bar): the elements drawn on a parent's surface lie below them.
extern const char *const childWindowProperty;
TControl *elementOf(const QObject *widget);

// The base of the widgets of the elements drawn on their parent's surface
// and of the panel: every pointer movement and click that reaches the
// widget goes to its element.
class ElementWidget : public QWidget, public ControlPeer {
    Q_OBJECT
public:
    ElementWidget(TControl &element, QWidget *parent);
    TControl &element() const { return element_; }

    void visibleChanged() override;
    void boundsChanged() override;
    void hintChanged() override;
    void lookChanged() override { update(); }
    void identityChanged() override;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TControl &element_;
};

class ImageWidget : public ElementWidget {
    Q_OBJECT
public:
    ImageWidget(TImage &image, QWidget *parent) : ElementWidget(image, parent), image_(image) {}
    TImage &image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TImage &image_;
};

class LabelWidget : public ElementWidget {
    Q_OBJECT
public:
    LabelWidget(TLabel &label, QWidget *parent);
    TLabel &label() const { return label_; }
    void lookChanged() override;
    TSize textExtent() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int textFlags() const;
    TLabel &label_;
};

class GaugeWidget : public ElementWidget {
    Q_OBJECT
public:
    GaugeWidget(TGauge &gauge, QWidget *parent) : ElementWidget(gauge, parent), gauge_(gauge) {}
    TGauge &gauge() const { return gauge_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TGauge &gauge_;
};

class PanelWidget : public ElementWidget {
    Q_OBJECT
public:
    PanelWidget(TPanel &panel, QWidget *parent);
};

class ListWidget : public QListWidget, public ListBoxPeer {
    Q_OBJECT
public:
    ListWidget(TListBox &list, QWidget *parent);
    TListBox &list() const { return list_; }

    void visibleChanged() override { setVisible(list_.Visible()); }
    void boundsChanged() override;
    void hintChanged() override {}
    void lookChanged() override { doItemsLayout(); }
    void identityChanged() override;
    void itemAppended() override;
    void itemsCleared() override { clear(); }
    void itemIndexChanged() override;
    void setFocus() override { QWidget::setFocus(); }
    bool focused() const override { return hasFocus(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void choose(int index);
    bool searchByTyping(QKeyEvent *event);
    TListBox &list_;
};

class FormWidget : public QWidget, public FormPeer {
    Q_OBJECT
public:
    explicit FormWidget(TForm &form);
    TForm &form() const { return form_; }

    void visibleChanged() override;
    void boundsChanged() override;
    void hintChanged() override {}
    void lookChanged() override { update(); }
    void identityChanged() override { setObjectName(QString::fromStdString(form_.Name)); }
    int frameHeight() const override { return frameGeometry().height() - geometry().height(); }
    void captionChanged() override;
    void setTabOrder(const std::vector<TControl *> &stops) override;
    void activate() override;
    bool active() const override { return isActiveWindow(); }
    TRect frameRect() const override;
    void moveFrameTo(TPoint topLeft) override { move(topLeft.x, topLeft.y); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TForm &form_;
};

QColor qtColor(TColor color);
QImage qtImage(const TBitmap &bitmap);
