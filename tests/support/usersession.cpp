#include "usersession.h"

#include "app/form2.h"
#include "skin/form1.h"
#include "support/elements.h"

#include <QTest>
#include <array>

namespace {

const char *slotName(UserSession::Slot slot)
{
    switch (slot) {
    case UserSession::Slot::Previous: return "Previous";
    case UserSession::Slot::PlayPause: return "Play/Pause";
    case UserSession::Slot::Stop: return "Stop";
    case UserSession::Slot::Next: return "Next";
    }
    return "";
}

// Places a pointer path likes to visit, in panel coordinates: the slots,
// the track and ellipsis labels, the bar, the toggle and bare background.
constexpr std::array<QPoint, 12> PathPlaces{{
    PanelPlace::bare, PanelPlace::bareElsewhere, PanelPlace::previousSlot, PanelPlace::playPauseSlot,
    PanelPlace::stopSlot, PanelPlace::nextSlot, PanelPlace::ellipsis, {200, 8},
    PanelPlace::bar, PanelPlace::toggle, PanelPlace::toggleLit, {300, 60},
}};

QString elementName(QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    // The list's items live on its viewport, which has no name of its own.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    return QString::fromLatin1(widget->metaObject()->className());
}

} // namespace

UserSession::UserSession(quint32 seed) : random_(seed) {}

bool UserSession::compact() const
{
    return isShown(Form1->Image25);
}

bool UserSession::infoOpen() const
{
    return Form2 && widgetOf(Form2)->isVisible();
}

QPoint UserSession::panelToForm(QPoint inPanel) const
{
    return widgetOf(Form1->Panel1)->mapTo(widgetOf(Form1), inPanel);
}

// A second move to the very same point delivers nothing, so a repeated
// place is visited one pixel further on.
void UserSession::moveTo(QPoint inForm1)
{
    if (inForm1 == pointer_)
        inForm1.rx() += 1;
    QTest::mouseMove(widgetOf(Form1), inForm1);
    pointer_ = inForm1;
}

void UserSession::moveToPanel(QPoint inPanel)
{
    moveTo(panelToForm(inPanel));
}

// Through the window, so the click goes to the topmost visible element
// there, as the user's does.
void UserSession::clickAt(QPoint inForm1)
{
    QTest::mouseClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, inForm1);
    pointer_ = inForm1;
}

QString UserSession::chooseTrack(int index)
{
    TListBox *element = Form1->ListBox1;
    auto *list = static_cast<QListWidget *>(widgetOf(element));
    if (index < 0 || index >= list->count())
        return QStringLiteral("choose entry %1: no such entry").arg(index);
    if (!compact()) {
        list->scrollToItem(list->item(index));
        const QRect item = list->visualItemRect(list->item(index));
        const QPoint at = list->viewport()->mapTo(widgetOf(Form1), item.center());
        if (widgetOf(Form1)->childAt(at) == list->viewport()) {
            clickAt(at);
            return QStringLiteral("click entry %1").arg(index);
        }
    }
    if (!list->hasFocus())
        return QStringLiteral("choose entry %1: the list is out of view and without focus").arg(index);
    // Keys walk the selection one entry at a time, each a choice of its own.
    if (element->ItemIndex() < 0)
        QTest::keyClick(list, Qt::Key_Home);
    while (element->ItemIndex() >= 0 && element->ItemIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (element->ItemIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
    return QStringLiteral("keys to entry %1").arg(index);
}

QString UserSession::clickSlot(Slot slot)
{
    const QPoint hotZone = slotPlace(slot);
    moveToPanel(hotZone);
    moveToPanel(hotZone + QPoint(1, 0));
    QWidget *target = widgetOf(Form1)->childAt(pointer_);
    const QString name = elementName(target);
    clickAt(pointer_);
    return QStringLiteral("%1 slot: click on %2").arg(QLatin1String(slotName(slot)), name);
}

QString UserSession::switchMode()
{
    const bool wasCompact = compact();
    moveToPanel(PanelPlace::toggle);
    moveToPanel(PanelPlace::toggleLit);
    const QString name = elementName(widgetOf(Form1)->childAt(pointer_));
    clickAt(pointer_);
    return QStringLiteral("mode toggle from %1: click on %2")
        .arg(wasCompact ? QStringLiteral("compact") : QStringLiteral("full"), name);
}

QString UserSession::openInfo()
{
    // The display picture is in view at its middle in full mode, and only
    // in a band at the top in compact mode (or not at all with a tall frame).
    for (const int y : {60, 100, 20, 10}) {
        const QPoint at(160, y);
        QWidget *under = widgetOf(Form1)->childAt(at);
        if (under == widgetOf(Form1->Image5) || under == widgetOf(Form1->Image29)) {
            clickAt(at);
            const bool active = QTest::qWaitFor([] { return widgetOf(Form2)->isActiveWindow(); }, 1000);
            return QStringLiteral("click on %1: info window %2%3")
                .arg(under->objectName(),
                     widgetOf(Form2)->isVisible() ? QStringLiteral("open") : QStringLiteral("NOT open"),
                     active ? QString() : QStringLiteral(", not active"));
        }
    }
    return QStringLiteral("open info window: display picture out of view");
}

QString UserSession::closeInfo(bool byCloseBox)
{
    if (!infoOpen())
        return QStringLiteral("close info window: not open");
    QString how;
    if (byCloseBox) {
        widgetOf(Form2)->close();
        how = QStringLiteral("close box");
    } else {
        const QPoint onText = widgetOf(Form2->Label1)->geometry().center();
        QTest::mouseClick(widgetOf(Form2)->windowHandle(), Qt::LeftButton, {}, onText);
        how = QStringLiteral("click on its text");
    }
    const bool mainActive = QTest::qWaitFor([] { return widgetOf(Form1)->isActiveWindow(); }, 1000);
    return QStringLiteral("close info window by %1: %2%3")
        .arg(how, infoOpen() ? QStringLiteral("STILL open") : QStringLiteral("closed"),
             mainActive ? QString() : QStringLiteral(", main window not active"));
}

QString UserSession::travel(int points)
{
    QStringList names;
    const QRect panel = widgetOf(Form1->Panel1)->rect();
    for (int i = 0; i < points; ++i) {
        const int kind = random_.bounded(10);
        if (kind < 6) {
            moveToPanel(PathPlaces[random_.bounded(int(PathPlaces.size()))]);
        } else if (kind < 9) {
            moveToPanel({random_.bounded(panel.width()), random_.bounded(panel.height())});
        } else {
            // Off the panel: over the list or display, or beside the window.
            moveTo(random_.bounded(2) ? QPoint(random_.bounded(329), random_.bounded(widgetOf(Form1)->height()))
                                      : QPoint(400 + random_.bounded(100), 30));
        }
        names << elementName(widgetOf(Form1)->childAt(pointer_));
    }
    return QStringLiteral("pointer path over %1").arg(names.join(QStringLiteral(" > ")));
}

QString UserSession::wait(int ms)
{
    QTest::qWait(ms);
    return QStringLiteral("wait %1 ms").arg(ms);
}

QString UserSession::randomStep()
{
    const int roll = random_.bounded(100);
    if (roll < 25)
        return travel(1 + random_.bounded(8));
    if (roll < 50)
        return clickSlot(Slot(random_.bounded(4)));
    if (roll < 62)
        return chooseTrack(random_.bounded(std::max(1, Form1->ListBox1->Count())));
    if (roll < 70)
        return switchMode();
    if (roll < 78)
        return infoOpen() ? closeInfo(random_.bounded(2) == 0) : openInfo();
    return wait(20 + random_.bounded(280));
}
