#pragma once
// The program's elements as a Qt test meets them: the widget that shows
// one, its texts and colours as Qt's values.

#include "linux/system/filenames.h"
#include "linux/toolkit/widget.h"
#include "toolkit/control.h"

#include <QColor>
#include <QListWidget>
#include <QString>
#include <string>

// The widget that shows the element (the window for a form).
inline QWidget *widgetOf(const TControl *element)
{
    return qtWidget(element);
}

// A text of the program as Qt's text, and back, byte for byte.
inline QString asQString(const std::string &text)
{
    return qtText(text);
}
inline std::string asStdString(const QString &text)
{
    return stdText(text);
}

inline QColor asQColor(TColor color)
{
    return QColor(color.r, color.g, color.b);
}

// Whether an element's own visible flag is set (its window may be hidden).
inline bool isShown(const TControl *element)
{
    return element->Visible();
}

// The track list's widget.
inline QListWidget *listWidgetOf(const TControl *list)
{
    return static_cast<QListWidget *>(qtWidget(list));
}

// The element of that name within `parent`, at any depth, as a T; null
// when there is none of that kind.
template <class T>
T *child(const TWinControl *parent, const QString &name)
{
    return dynamic_cast<T *>(parent->findChild(name.toStdString()));
}

// A copy of the picture as Qt's image.
inline QImage asQImage(const TBitmap &bitmap)
{
    return qtImage(bitmap).copy();
}
