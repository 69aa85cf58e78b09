/*
 * Reads the state of the main window's elements and turns each broken rule into a line of text,
 * going on after a failure so that one call can report several. The elements are only read, but a
 * watch passed in is changed: its unseen boxes are taken. Two small helpers count and name the
 * visible elements of a group.
 */
#include "invariants.h"

#include "skin/form1.h"
#include "support/elements.h"
#include "support/testbasics.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// "Image5, Image29" or "none" for a message.
QString shownNames(std::initializer_list<const TControl *> elements)
{
    QStringList names;
    for (const TControl *element : elements)
        if (isShown(element))
            names << QString::fromStdString(element->Name);
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

int shownCount(std::initializer_list<const TControl *> elements)
{
    int count = 0;
    for (const TControl *element : elements)
        count += isShown(element) ? 1 : 0;
    return count;
}

} // namespace

QStringList brokenInvariants(ErrorBoxWatch *boxes)
{
    QStringList broken;
    // Everything below reads through Form1. Returning here also leaves the watch's boxes untaken
    // for a later call.
    if (!Form1) {
        broken << QStringLiteral("there is no main window");
        return broken;
    }
    const TForm1 &form = *Form1;

    // Both shown counts 2 and neither counts 0, so each case fails, and the message tells them
    // apart by names or "none".
    if (shownCount({form.Image5, form.Image29}) != 1)
        broken << QStringLiteral("display pictures shown: %1 (exactly one of Image5, Image29 must be)")
                      .arg(shownNames({form.Image5, form.Image29}));

    if (shownCount({form.Image13, form.Image25}) != 1)
        broken << QStringLiteral("mode toggle hot zones shown: %1 (exactly one of Image13, Image25 must be)")
                      .arg(shownNames({form.Image13, form.Image25}));

    const TGauge &gauge = *form.Gauge1;
    if (gauge.MinValue() != 0 || gauge.MaxValue() != 100)
        broken << QStringLiteral("Gauge1 range is %1..%2, not 0..100").arg(gauge.MinValue()).arg(gauge.MaxValue());
    // Compared with the gauge's own limits: a range of 0..50 with Progress 60 yields two lines,
    // one for each rule.
    if (gauge.Progress() < gauge.MinValue() || gauge.Progress() > gauge.MaxValue())
        broken << QStringLiteral("Gauge1 Progress %1 outside %2..%3")
                      .arg(gauge.Progress()).arg(gauge.MinValue()).arg(gauge.MaxValue());

    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        broken << QStringLiteral("an error box is open: %1").arg(box->windowTitle() + QStringLiteral(": ") + box->text());
    // Taking the boxes moves the watch's mark, so a recorded box is blamed on one check and not on
    // those after it.
    if (boxes)
        for (const QString &seen : boxes->takeSeen())
            broken << QStringLiteral("an error box was shown: %1").arg(seen);
    return broken;
}
