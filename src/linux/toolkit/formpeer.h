#pragma once
// A form: a top-level window with a title bar and a close box, of a fixed
// size, placed by its outer corner. A form that has an owner is a tool
// window over it, closed by Alt+F4 as well.

#include "toolkit/form.h"
#include "toolkit/peers.h"

#include <QWidget>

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
