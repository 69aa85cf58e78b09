#pragma once
// What the widgets that show the toolkit's elements on Linux share: the
// widget of an element and the element of a widget, the elements' colours,
// pictures and fonts as Qt's, what every widget needs once, and the base
// of the widgets that take the pointer for their element.

#include "toolkit/control.h"
#include "toolkit/picture.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

// The widget that shows an element, and the element a widget shows; null
// when there is none.
QWidget *qtWidget(const TControl *element);
TControl *elementOfForTests(const QObject *widget);
// The widget of the element's parent.
QWidget *qtParentWidget(const TControl &element);

QColor qtColor(TColor color);
QImage qtImage(const TBitmap &bitmap);
QFont qtFont(const TFont &font);

// What every widget of the program needs once, before the first is shown.
void prepareQt();
// The widget at the element's place in its parent.
void placeWidget(QWidget &widget, const TControl &element);
// The element's name, and the name assistive technology hears.
void nameWidget(QWidget &widget, const TControl &element);

// The base of the widgets of the elements drawn on their parent's surface
// and of the panel: every pointer movement and click that reaches the
// widget goes to its element.
class ElementWidget : public QWidget {
    Q_OBJECT
public:
    ElementWidget(TControl &element, QWidget *parent);
    TControl &element() const { return element_; }
    // The element's hint and cursor over the widget.
    void showHint();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TControl &element_;
};
