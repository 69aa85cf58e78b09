// Compact and full modes: outer heights, the toggle's images, the anchored
// panel and frame strip, and nothing else changing.
#include "support/panelplaces.h"
#include "support/programfixture.h"

#include <QTest>

namespace {

// Lights the toggle under the pointer and clicks its highlight image.
void clickToggle()
{
    // Points are given in Panel1 coordinates and mapped to the form on every call, because the
    // panel's top edge moves with each mode switch and a stored form position would miss it
    // afterwards.
    const QPoint hotZone = widgetOf(Form1->Panel1)->mapTo(widgetOf(Form1), QPoint(25, 19));
    QTest::mouseMove(widgetOf(Form1), hotZone);
    const QPoint lit = widgetOf(Form1->Panel1)->mapTo(widgetOf(Form1), QPoint(25, 12));
    QTest::mouseMove(widgetOf(Form1), lit);
    // The click goes to the native window rather than to a chosen widget, so Qt itself finds the
    // child under the point, and the click reaches whichever image the two moves have left there.
    QTest::mouseClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, lit);
}

} // namespace

class ModesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so a mode switched in one row
    // cannot leak into the next. The matching cleanup also runs when a QCOMPARE has returned
    // early.
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup() { program.reset(); }

    void switchesKeepPlaceAndSetHeights_data();
    void switchesKeepPlaceAndSetHeights();
    void nothingElseChanges();
    void pointerOverToggleWithoutClickKeepsMode();

private:
    std::unique_ptr<ProgramFixture> program;
};

void ModesTest::switchesKeepPlaceAndSetHeights_data()
{
    QTest::addColumn<bool>("trackChosen");
    QTest::newRow("before a track") << false;
    QTest::newRow("while a track plays") << true;
}

void ModesTest::switchesKeepPlaceAndSetHeights()
{
    QFETCH(bool, trackChosen);
    program->addTrack(QStringLiteral("song.mp3"), QStringLiteral("tone-3s.mp3"));
    program->start();
    if (trackChosen) {
        chooseTrack(0);
    }
    const int frame = Form1->frameHeight();
    const QPoint corner = widgetOf(Form1)->frameGeometry().topLeft();
    QCOMPARE(widgetOf(Form1)->size(), QSize(329, 386));

    // Compact, full, then compact again: the third step shows that the switch still works after a
    // round trip.
    const struct {
        int outer;
        TImage *toggleShown;
    } steps[] = {{95, Form1->Image25}, {420, Form1->Image13}, {95, Form1->Image25}};
    for (const auto &step : steps) {
        clickToggle();
        QCOMPARE(widgetOf(Form1)->frameGeometry().height(), step.outer);
        QCOMPARE(widgetOf(Form1)->frameGeometry().topLeft(), corner);
        QCOMPARE(widgetOf(Form1)->width(), 329);
        // The outer height is fixed, so the client height depends on the frame. With a frame of
        // 34, 95 leaves 61 and 420 leaves 386; the panel then starts at -5 or 320, and the strip
        // is 73 or 398 high.
        const int client = step.outer - frame;
        QCOMPARE(widgetOf(Form1)->height(), client);
        QCOMPARE(widgetOf(Form1->Panel1)->geometry(), QRect(0, client - 66, 330, 66));
        QCOMPARE(widgetOf(Form1->Image2)->geometry(), QRect(325, -6, 5, client + 12));
        // Exactly one of the four toggle images may be visible after a switch.
        for (TImage *toggle : {Form1->Image13, Form1->Image15, Form1->Image25, Form1->Image26})
            QCOMPARE(isShown(toggle), toggle == step.toggleShown);
        if (trackChosen)
            QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    }
}

void ModesTest::nothingElseChanges()
{
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
        program->addTrack(QString::fromLatin1(name), QStringLiteral("tone-3s.mp3"));
    program->start();
    // The first Down lands on entry 0 and the second on entry 1, hence b.mp3.
    QTest::keyClick(widgetOf(Form1->ListBox1), Qt::Key_Down);
    QTest::keyClick(widgetOf(Form1->ListBox1), Qt::Key_Down);
    QCOMPARE(asQString(Form1->Label1->Caption()), QStringLiteral("b.mp3"));
    clickToggle();
    QCOMPARE(widgetOf(Form1)->frameGeometry().height(), 95);
    // Out of view, the list keeps its entries and the keyboard.
    QCOMPARE(Form1->ListBox1->Count(), 3);
    QCOMPARE(Form1->ListBox1->ItemIndex(), 1);
    QVERIFY(widgetOf(Form1->ListBox1)->hasFocus());
    // The list must stay shown, since hiding a widget in Qt takes its keyboard focus. Its top at
    // 136 already lies below the 95-pixel window, so it is merely clipped.
    QVERIFY(isShown(Form1->ListBox1));
    QTest::keyClick(widgetOf(Form1->ListBox1), Qt::Key_Down);
    QCOMPARE(asQString(Form1->Label1->Caption()), QStringLiteral("c.mp3"));
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    QVERIFY(isShown(Form1->Image5));
    QCOMPARE(widgetOf(Form1->ListBox1)->geometry(), QRect(5, 136, 320, 185));
    clickToggle();
    QCOMPARE(widgetOf(Form1)->frameGeometry().height(), 420);
    // Entry 2 was chosen while compact and must survive the return to full mode.
    QCOMPARE(Form1->ListBox1->ItemIndex(), 2);
    QVERIFY(widgetOf(Form1->ListBox1)->hasFocus());
}

void ModesTest::pointerOverToggleWithoutClickKeepsMode()
{
    program->start();
    QTest::mouseMove(widgetOf(Form1), widgetOf(Form1->Panel1)->mapTo(widgetOf(Form1), QPoint(25, 19)));
    QVERIFY(isShown(Form1->Image15));
    // Leaving the hot zone must bring the unlit image back, with the size unchanged.
    QTest::mouseMove(widgetOf(Form1), widgetOf(Form1->Panel1)->mapTo(widgetOf(Form1), PanelPlace::bare));
    QVERIFY(!isShown(Form1->Image15));
    QVERIFY(isShown(Form1->Image13));
    QCOMPARE(widgetOf(Form1)->size(), QSize(329, 386));
}

QTEST_MAIN(ModesTest)
#include "tst_modes.moc"
