// Hover highlighting as the pointer really travels over the stacked
// elements of the control panel.
#include "support/programfixture.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace {

// Panel coordinates of the places a path can visit.
const QMap<QString, QPoint> &places()
{
    static const QMap<QString, QPoint> map{
        {"background", {120, 50}},  {"background2", {60, 52}},  {"previous", {103, 49}},
        {"playpause", {145, 49}},   {"stop", {185, 49}},        {"next", {226, 50}},
        {"ellipsis", {49, 11}},     {"bar", {100, 27}},         {"toggle", {25, 19}},
        {"toggleLit", {25, 12}},    {"outside", {500, 50}},
    };
    return map;
}

const char *const Highlights[] = {"Image15", "Image18", "Image20", "Image22", "Image24", "Image26", "Image28"};

QStringList shownHighlights()
{
    QStringList names;
    for (const char *name : Highlights) {
        auto *image = Form1->findChild<TImage *>(QString::fromLatin1(name));
        if (image->isVisibleTo(Form1->Panel1))
            names << image->objectName();
    }
    return names;
}

// Moves the pointer to each place in turn; a place named twice in a row
// is visited one pixel further on, so a second event is delivered there.
void travel(const QStringList &path)
{
    QString previous;
    int nudge = 0;
    for (const QString &step : path) {
        nudge = step == previous ? nudge + 1 : 0;
        previous = step;
        const QPoint inPanel = places().value(step) + QPoint(nudge, 0);
        QTest::mouseMove(Form1, Form1->Panel1->mapTo(Form1, inPanel));
    }
}

} // namespace

class HoverTest : public QObject {
    Q_OBJECT
private slots:
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup() { program.reset(); }

    void pointerPaths_data();
    void pointerPaths();
    void handCursorOverSlotsAndToggle();
    void trackLabelTooltip();

private:
    std::unique_ptr<ProgramFixture> program;
};

void HoverTest::pointerPaths_data()
{
    QTest::addColumn<bool>("trackChosen");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("lit");
    QTest::addColumn<bool>("labelsSkyBlue");
    const QStringList prevLit{"background", "previous", "previous"};
    QTest::newRow("before a track is chosen")
        << false << QStringList{"previous", "previous", "playpause", "playpause", "stop", "stop", "next", "next"}
        << QStringList{} << false;
    QTest::newRow("only the toggle reacts before a track")
        << false << QStringList{"background", "toggle"} << QStringList{"Image15"} << false;
    QTest::newRow("first movement in a slot")
        << true << QStringList{"background", "stop"} << QStringList{"Image22"} << false;
    QTest::newRow("second movement in a slot") << true << prevLit << QStringList{"Image18"} << true;
    QTest::newRow("slot to background")
        << true << prevLit + QStringList{"background2"} << QStringList{} << false;
    QTest::newRow("Previous straight to Pause")
        << true << prevLit + QStringList{"playpause", "playpause"} << QStringList{"Image28"} << true;
    QTest::newRow("Previous straight to Pause, first event")
        << true << prevLit + QStringList{"playpause"} << QStringList{"Image18", "Image28"} << true;
    QTest::newRow("Previous straight to Stop")
        << true << prevLit + QStringList{"stop", "stop"} << QStringList{"Image18", "Image22"} << true;
    QTest::newRow("Previous straight to Next")
        << true << prevLit + QStringList{"next", "next"} << QStringList{"Image18", "Image24"} << true;
    QTest::newRow("Next to Stop hides Next")
        << true << QStringList{"next", "next", "stop", "stop"} << QStringList{"Image22"} << true;
    QTest::newRow("onto the ellipsis label") << true << prevLit + QStringList{"ellipsis"} << QStringList{"Image18"} << true;
    QTest::newRow("onto the progress bar") << true << prevLit + QStringList{"bar"} << QStringList{"Image18"} << true;
    QTest::newRow("onto a lit toggle")
        << true << prevLit + QStringList{"toggle", "toggleLit", "toggleLit"} << QStringList{"Image15", "Image18"} << true;
    QTest::newRow("background puts out the toggle")
        << true << QStringList{"toggle", "toggleLit", "background"} << QStringList{} << false;
    QTest::newRow("leaving the window from a lit slot")
        << true << prevLit + QStringList{"outside"} << QStringList{"Image18"} << true;
}

void HoverTest::pointerPaths()
{
    QFETCH(bool, trackChosen);
    QFETCH(QStringList, path);
    QFETCH(QStringList, lit);
    QFETCH(bool, labelsSkyBlue);
    program->addTrack(QStringLiteral("song.mp3"));
    program->start();
    if (trackChosen) {
        chooseTrack(0);
    }
    travel(path);
    QCOMPARE(shownHighlights(), lit);
    const QColor expected = labelsSkyBlue ? QColor(166, 202, 240) : QColor(192, 192, 192);
    QCOMPARE(Form1->Label1->FontColor(), expected);
    QCOMPARE(Form1->Label2->FontColor(), expected);
}

void HoverTest::handCursorOverSlotsAndToggle()
{
    program->start();
    for (TImage *image : {Form1->Image13, Form1->Image15, Form1->Image25, Form1->Image26, Form1->Image17,
                          Form1->Image18, Form1->Image19, Form1->Image20, Form1->Image21, Form1->Image22,
                          Form1->Image23, Form1->Image24, Form1->Image27, Form1->Image28})
        QVERIFY2(image->cursor().shape() == Qt::PointingHandCursor, qPrintable(image->objectName()));
    QCOMPARE(Form1->Image8->cursor().shape(), Qt::ArrowCursor);
}

void HoverTest::trackLabelTooltip()
{
    const QString longName = QStringLiteral("A very long track name that does not fit the label at all.mp3");
    program->addTrack(longName);
    program->start();
    const QPoint onLabel(200, 8);
    const auto askTooltip = [&] {
        QHelpEvent help(QEvent::ToolTip, onLabel, Form1->Label1->mapToGlobal(onLabel));
        QApplication::sendEvent(Form1->Label1, &help);
    };
    // With an empty caption the hint is empty and no tooltip shows.
    QTest::mouseMove(Form1, Form1->Label1->mapTo(Form1, onLabel));
    askTooltip();
    QVERIFY(Form1->Label1->Hint().isEmpty());
    QVERIFY(!QToolTip::isVisible());

    chooseTrack(0);
    // The hint follows the caption only when the pointer moves over it.
    askTooltip();
    QVERIFY(!QToolTip::isVisible());
    QTest::mouseMove(Form1, Form1->Label1->mapTo(Form1, onLabel + QPoint(1, 0)));
    QCOMPARE(Form1->Label1->Hint(), longName);
    askTooltip();
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), longName);
    QToolTip::hideText();
}

QTEST_MAIN(HoverTest)
#include "tst_hover.moc"
