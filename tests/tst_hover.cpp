// Hover highlighting as the pointer really travels over the stacked
// elements of the control panel.
#include "support/panelplaces.h"
#include "support/programfixture.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace {

// Panel coordinates of the places a path can visit.
const QMap<QString, QPoint> &places()
{
    // Built once, on the first call. The keys are the words the path rows use, and value() answers
    // an unknown key with QPoint(0, 0), so a misspelt step would quietly go to the panel's top
    // left corner. "outside" has x = 500, beyond the right edge of the panel.
    static const QMap<QString, QPoint> map{
        {"background", PanelPlace::bare},
        {"background2", PanelPlace::bareElsewhere},
        {"previous", PanelPlace::previousSlot},
        {"playpause", PanelPlace::playPauseSlot},
        {"stop", PanelPlace::stopSlot},
        {"next", PanelPlace::nextSlot},
        {"ellipsis", PanelPlace::ellipsis},
        {"bar", PanelPlace::bar},
        {"toggle", PanelPlace::toggle},
        {"toggleLit", PanelPlace::toggleLit},
        {"outside", {500, 50}},
    };
    return map;
}

// The look a row starts from. Rows cast it to int because the "look" column is an int, which
// spares the enum a metatype declaration.
enum Look { NoTrack, PlayingLook, StoppedLook };

// The order matters: shownHighlights() reports in it and the result is compared as a list, so a
// row must write "Image24", "Image28" even when Next was lit before Pause.
const char *const Highlights[] = {"Image15", "Image18", "Image20", "Image22", "Image24", "Image26", "Image28"};

QStringList shownHighlights()
{
    QStringList names;
    for (const char *name : Highlights) {
        auto *image = child<TImage>(Form1, QString::fromLatin1(name));
        if (isShown(image))
            names << QString::fromStdString(image->Name);
    }
    return names;
}

// Moves the pointer to each place in turn; a place named twice in a row
// is visited one pixel further on, so a second event is delivered there.
void travel(const QStringList &path)
{
    // Both variables start afresh with each call, so the first step of a path lands exactly on its
    // place.
    QString previous;
    int nudge = 0;
    for (const QString &step : path) {
        // For background, previous, previous the nudge is 0, 0, 1. A third visit in a row would
        // get 2, and a change of place sets it back to 0.
        nudge = step == previous ? nudge + 1 : 0;
        previous = step;
        const QPoint inPanel = places().value(step) + QPoint(nudge, 0);
        // Places are in panel coordinates but the event goes to the main window, so the point is
        // mapped first.
        QTest::mouseMove(widgetOf(Form1), widgetOf(Form1->Panel1)->mapTo(widgetOf(Form1), inPanel));
    }
}

} // namespace

class HoverTest : public QObject {
    Q_OBJECT
private slots:
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup()
    {
        // A tooltip goes only after a short delay: the next case must not find it.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        // Ends the old fixture here. The assignment in init() alone would build the new one before
        // destroying the old.
        program.reset();
    }

    void pointerPaths_data();
    void pointerPaths();
    void handCursorOverSlotsAndToggle();
    void trackLabelTooltip_data();
    void trackLabelTooltip();

private:
    std::unique_ptr<ProgramFixture> program;
};

// Each row gives the starting look, the places visited, the highlights left showing after the last
// event and whether both labels have turned sky blue by then.
void HoverTest::pointerPaths_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("lit");
    QTest::addColumn<bool>("labelsSkyBlue");
    // Two events in the slot, because the first only lights the glyph; the labels turn blue with
    // the second. The rows for a first and a second movement pin down that difference.
    const QStringList prevLit{"background", "previous", "previous"};
    QTest::newRow("before a track is chosen")
        << int(NoTrack) << QStringList{"previous", "previous", "playpause", "playpause", "stop", "stop", "next", "next"}
        << QStringList{} << false;
    QTest::newRow("only the toggle reacts before a track")
        << int(NoTrack) << QStringList{"background", "toggle"} << QStringList{"Image15"} << false;
    QTest::newRow("first movement in a slot")
        << int(PlayingLook) << QStringList{"background", "stop"} << QStringList{"Image22"} << false;
    QTest::newRow("second movement in a slot") << int(PlayingLook) << prevLit << QStringList{"Image18"} << true;
    QTest::newRow("slot to background")
        << int(PlayingLook) << prevLit + QStringList{"background2"} << QStringList{} << false;
    // Together with the next row this shows when the old glyph goes out: after one event in the
    // new slot both Image18 and Image28 show, after the second only Image28.
    QTest::newRow("Previous straight to Pause")
        << int(PlayingLook) << prevLit + QStringList{"playpause", "playpause"} << QStringList{"Image28"} << true;
    QTest::newRow("Previous straight to Pause, first event")
        << int(PlayingLook) << prevLit + QStringList{"playpause"} << QStringList{"Image18", "Image28"} << true;
    // Play/Pause lies between these two slots, so lighting Stop leaves Previous lit.
    QTest::newRow("Previous straight to Stop")
        << int(PlayingLook) << prevLit + QStringList{"stop", "stop"} << QStringList{"Image18", "Image22"} << true;
    QTest::newRow("Previous straight to Next")
        << int(PlayingLook) << prevLit + QStringList{"next", "next"} << QStringList{"Image18", "Image24"} << true;
    QTest::newRow("Next to Stop hides Next")
        << int(PlayingLook) << QStringList{"next", "next", "stop", "stop"} << QStringList{"Image22"} << true;
    // Neither the ellipsis nor the bar counts as background: the glyph stays lit and the labels
    // stay blue.
    QTest::newRow("onto the ellipsis label") << int(PlayingLook) << prevLit + QStringList{"ellipsis"} << QStringList{"Image18"} << true;
    QTest::newRow("onto the progress bar") << int(PlayingLook) << prevLit + QStringList{"bar"} << QStringList{"Image18"} << true;
    QTest::newRow("onto a lit toggle")
        << int(PlayingLook) << prevLit + QStringList{"toggle", "toggleLit", "toggleLit"} << QStringList{"Image15", "Image18"} << true;
    // The bare panel puts out the toggle's highlight as well as those of the slots.
    QTest::newRow("background puts out the toggle")
        << int(PlayingLook) << QStringList{"toggle", "toggleLit", "background"} << QStringList{} << false;
    // Going straight out of the window passes no background, so nothing is reset.
    QTest::newRow("leaving the window from a lit slot")
        << int(PlayingLook) << prevLit + QStringList{"outside"} << QStringList{"Image18"} << true;
    // Each highlight image hides its neighbours' and no other: in both
    // directions, and with Play (the stopped look) as with Pause.
    const QStringList pauseLit{"background", "playpause", "playpause"};
    // Each of these starts on the bare panel and ends with its own glyph lit and the labels blue.
    const QStringList stopLit{"background", "stop", "stop"};
    const QStringList nextLit{"background", "next", "next"};
    QTest::newRow("Pause to Previous hides Pause")
        << int(PlayingLook) << pauseLit + QStringList{"previous", "previous"} << QStringList{"Image18"} << true;
    QTest::newRow("Pause to Stop hides Pause")
        << int(PlayingLook) << pauseLit + QStringList{"stop", "stop"} << QStringList{"Image22"} << true;
    QTest::newRow("Stop to Pause hides Stop")
        << int(PlayingLook) << stopLit + QStringList{"playpause", "playpause"} << QStringList{"Image28"} << true;
    QTest::newRow("Stop to Next hides Stop")
        << int(PlayingLook) << stopLit + QStringList{"next", "next"} << QStringList{"Image24"} << true;
    // Not neighbours, since Stop lies between them, so both highlights remain.
    QTest::newRow("Next to Pause keeps Next")
        << int(PlayingLook) << nextLit + QStringList{"playpause", "playpause"} << QStringList{"Image24", "Image28"}
        << true;
    QTest::newRow("stopped: Previous to Play hides Previous")
        << int(StoppedLook) << prevLit + QStringList{"playpause", "playpause"} << QStringList{"Image20"} << true;
    QTest::newRow("stopped: Stop to Play hides Stop")
        << int(StoppedLook) << stopLit + QStringList{"playpause", "playpause"} << QStringList{"Image20"} << true;
    QTest::newRow("stopped: Next to Play keeps Next")
        << int(StoppedLook) << nextLit + QStringList{"playpause", "playpause"} << QStringList{"Image20", "Image24"}
        << true;
    QTest::newRow("stopped: Play to Previous hides Play")
        << int(StoppedLook) << pauseLit + QStringList{"previous", "previous"} << QStringList{"Image18"} << true;
    QTest::newRow("stopped: Play to Stop hides Play")
        << int(StoppedLook) << pauseLit + QStringList{"stop", "stop"} << QStringList{"Image22"} << true;
    // pauseLit names the slot and not the glyph: in the stopped look the same path lights Image20
    // instead of Image28.
    QTest::newRow("stopped: Play lit by its slot")
        << int(StoppedLook) << pauseLit << QStringList{"Image20"} << true;
}

void HoverTest::pointerPaths()
{
    QFETCH(int, look);
    QFETCH(QStringList, path);
    QFETCH(QStringList, lit);
    QFETCH(bool, labelsSkyBlue);
    // The track is added before the start so that the list has an entry 0 for chooseTrack().
    program->addTrack(QStringLiteral("song.mp3"));
    program->start();
    if (look != NoTrack)
        chooseTrack(0);
    // Pause swaps the Play/Pause slot to Play.
    if (look == StoppedLook)
        Form1->Image28Click(Form1->Image28);
    travel(path);
    // Checked after the whole path, so a glyph lit and put out on the way does not count.
    QCOMPARE(shownHighlights(), lit);
    const QColor expected = labelsSkyBlue ? QColor(166, 202, 240) : QColor(192, 192, 192);
    QCOMPARE(asQColor(Form1->Label1->fontColor()), expected);
    QCOMPARE(asQColor(Form1->Label2->fontColor()), expected);
}

// Reads each widget's cursor directly, without moving the pointer, so pictures hidden at the
// moment are covered too. The list holds plain pictures and their highlights, as either may lie
// under the pointer.
void HoverTest::handCursorOverSlotsAndToggle()
{
    program->start();
    for (TImage *image : {Form1->Image13, Form1->Image15, Form1->Image25, Form1->Image26, Form1->Image17,
                          Form1->Image18, Form1->Image19, Form1->Image20, Form1->Image21, Form1->Image22,
                          Form1->Image23, Form1->Image24, Form1->Image27, Form1->Image28})
        QVERIFY2(widgetOf(image)->cursor().shape() == Qt::PointingHandCursor, image->Name.c_str());
    // The panel's background picture keeps the arrow, which shows that the hand is not simply set
    // for the whole panel.
    QCOMPARE(widgetOf(Form1->Image8)->cursor().shape(), Qt::ArrowCursor);
}

void HoverTest::trackLabelTooltip_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("long name") << "A very long track name that does not fit the label at all.mp3";
    // A file name is shown as written, never read as markup.
    QTest::newRow("markup") << "<b>BOLD <font color=red>x.mp3";
    QTest::newRow("entity") << "Tom &amp; Jerry.mp3";
    // Read as markup, this name would lose its literal entities and its double spaces would
    // collapse.
    QTest::newRow("escaped tag") << "&lt;i&gt;  two  spaces.mp3";
}

void HoverTest::trackLabelTooltip()
{
    QFETCH(QString, name);
    program->addTrack(name);
    program->start();
    const QPoint onLabel(200, 8);
    // Sends the help event itself instead of waiting for the hover delay. sendEvent() returns only
    // after the label has handled it, so the hint can be checked at once.
    const auto askTooltip = [&] {
        QHelpEvent help(QEvent::ToolTip, onLabel, widgetOf(Form1->Label1)->mapToGlobal(onLabel));
        QApplication::sendEvent(widgetOf(Form1->Label1), &help);
    };
    // With an empty caption the hint is empty and no tooltip shows.
    QTest::mouseMove(widgetOf(Form1), widgetOf(Form1->Label1)->mapTo(widgetOf(Form1), onLabel));
    askTooltip();
    QVERIFY(asQString(Form1->Label1->Hint()).isEmpty());
    QVERIFY(!QToolTip::isVisible());

    // The caption is now set, but the pointer has not moved since, so the hint is still the empty
    // one.
    chooseTrack(0);
    // The hint follows the caption only when the pointer moves over it.
    askTooltip();
    QVERIFY(!QToolTip::isVisible());
    // One pixel further on, so that the label receives a real movement and takes over the new
    // caption.
    QTest::mouseMove(widgetOf(Form1), widgetOf(Form1->Label1)->mapTo(widgetOf(Form1), onLabel + QPoint(1, 0)));
    QCOMPARE(asQString(Form1->Label1->Hint()), name);
    askTooltip();
    QTRY_VERIFY(QToolTip::isVisible());
    // Compares what a reader would see and not the raw string, because under Qt::AutoText a
    // tooltip that looks like rich text is rendered as such.
    QCOMPARE(shownText(QToolTip::text(), Qt::AutoText), name);
    QToolTip::hideText();
}

QTEST_MAIN(HoverTest)
#include "tst_hover.moc"
