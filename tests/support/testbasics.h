#pragma once
// Small helpers that tests of every kind share: where the test media made
// at build time lie, what an element shows, and a key as the focused
// widget gets it.

#include <QString>
#include <QStringView>
#include <Qt>

class QWidget;

// A fixture file's full path, by its name in the fixture folder
// (tests/fixtures/ makes them at build time).
QString fixturePath(QStringView name);

// Whether an element's own visible flag is set (its window may be hidden).
bool isShown(const QWidget *element);

// A key press sent straight to `widget`, as the focused widget gets it.
void sendKey(QWidget *widget, Qt::Key key, const QString &text = {});
