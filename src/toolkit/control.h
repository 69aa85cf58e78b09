#pragma once
// The base of the window's elements. Each element takes every pointer
// movement and click that reaches it (the topmost visible element under the
// pointer), whether or not a handler is bound, and hands it to its handler
// through dispatchEvent.

#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

using TObject = QObject;
using TShiftState = Qt::KeyboardModifiers;
using TNotifyEvent = std::function<void(TObject *Sender)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;

enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class TControl : public QWidget {
    Q_OBJECT
public:
    explicit TControl(QWidget *parent);

    TNotifyEvent OnClick;
    TMouseMoveEvent OnMouseMove;

    QString Hint() const { return hint_; }
    void setHint(const QString &hint);
    bool ShowHint() const { return showHint_; }
    void setShowHint(bool show);

    // Anchors keep an element's distances to its parent's edges as designed.
    unsigned Anchors = akLeft | akTop;
    QRect DesignedRect;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString hint_;
    bool showHint_ = false;
    bool pressed_ = false;
};

// Places the anchored children of `parent` for its current size, given the
// client size the layout was designed for.
void applyAnchors(QWidget *parent, QSize designedClientSize);
