/*
 * Builds fixture paths from a folder set at compile time, reads visibility relative to the parent,
 * and delivers key presses synchronously, with no release after them.
 */
#include "testbasics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

QString fixturePath(QStringView name)
{
    QString path = QStringLiteral(LUMETRA_FIXTURE_DIR "/");
    path += name;
    return path;
}

bool isShown(const QWidget *element)
{
    return element->isVisibleTo(element->parentWidget());
}

void sendKey(QWidget *widget, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}
