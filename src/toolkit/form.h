#pragma once
// A top-level window of the program with a fixed client size and a frame
// carrying only a caption and a close box.

#include "control.h"

#include <QWidget>

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr, Qt::WindowFlags extraFlags = {});

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }

    // Client size the layout was designed for; anchors are measured from it.
    QSize DesignedClientSize;
    void setClientSize(QSize size);
    // Sets the outer height, caption bar and borders included; the left,
    // top and width stay.
    void setOuterHeight(int height);
    int FrameHeight() const { return frameGeometry().height() - geometry().height(); }

    // The notice that all elements are loaded, given before the creation
    // handler runs.
    virtual void Loaded() {}
    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;

protected:
    void resizeEvent(QResizeEvent *) override;
};
