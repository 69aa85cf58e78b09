// The info window: placement, one instance, closing by its text or close
// box, and the main window's activation handler on return.
#include "support/programfixture.h"

#include <QTest>

class InfoWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup() { program.reset(); }

    void firstPlacementCentresOnMainWindow_data();
    void firstPlacementCentresOnMainWindow();
    void laterShowingKeepsLastPlace();
    void onlyOneWindowAndBroughtToFront();
    void labelWrapsInFourCentredLines();
    void clicksInsideAndOutsideLabel();
    void closeBoxReturnsToMainWindowAndRunsActivation();

private:
    void openByClickOnDisplay();
    std::unique_ptr<ProgramFixture> program;
};

void InfoWindowTest::openByClickOnDisplay()
{
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, QPoint(160, 60));
    QTRY_VERIFY(Form2->isActiveWindow());
}

void InfoWindowTest::firstPlacementCentresOnMainWindow_data()
{
    QTest::addColumn<QPoint>("mainPlace");
    QTest::addColumn<QPoint>("infoPlace");
    // Centred on the outer rectangles; both windows have the same frame
    // here, so the offsets are (329 - 160) / 2 = 84 and (386 - 80) / 2 = 153.
    QTest::newRow("designed place") << QPoint(390, 166) << QPoint(474, 319);
    QTest::newRow("near the origin") << QPoint(0, 0) << QPoint(84, 153);
    QTest::newRow("partly off the left edge") << QPoint(-100, 10) << QPoint(0, 163);
    QTest::newRow("partly off the top edge") << QPoint(20, -200) << QPoint(104, 0);
    QTest::newRow("off both edges") << QPoint(-300, -250) << QPoint(0, 0);
}

void InfoWindowTest::firstPlacementCentresOnMainWindow()
{
    QFETCH(QPoint, mainPlace);
    QFETCH(QPoint, infoPlace);
    program->start();
    Form1->move(mainPlace);
    Form1->Image5Click(Form1->Image5);
    QCOMPARE(Form2->frameGeometry().topLeft(), infoPlace);
    QVERIFY(Form2->isVisible());
}

void InfoWindowTest::laterShowingKeepsLastPlace()
{
    program->start();
    openByClickOnDisplay();
    Form2->move(600, 500); // as if dragged by its title bar
    Form2->close();
    QTRY_VERIFY(Form1->isActiveWindow());
    Form1->move(100, 100);
    // The dimmed display picture opens it just as well.
    Form1->Image28Click(Form1->Image28);
    QVERIFY(Form1->Image29->isVisibleTo(Form1));
    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, QPoint(160, 60));
    QTRY_VERIFY(Form2->isActiveWindow());
    QCOMPARE(Form2->frameGeometry().topLeft(), QPoint(600, 500));
}

void InfoWindowTest::onlyOneWindowAndBroughtToFront()
{
    program->start();
    openByClickOnDisplay();
    Form1->activateWindow();
    QTRY_VERIFY(Form1->isActiveWindow());
    openByClickOnDisplay();
    int infoWindows = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<TForm2 *>(window))
            ++infoWindows;
    QCOMPARE(infoWindows, 1);
}

void InfoWindowTest::labelWrapsInFourCentredLines()
{
    program->start();
    QCOMPARE(Form2->Label1->pos(), QPoint(17, 14));
    QCOMPARE(Form2->Label1->size(), QSize(123, 52));
    QCOMPARE(Form2->Label1->Caption(), QStringLiteral("CD версія Lumetra {П.\\CD} з автоматичною закачкою файлів."));
}

void InfoWindowTest::clicksInsideAndOutsideLabel()
{
    program->start();
    openByClickOnDisplay();
    // On the picture outside the label's box: nothing.
    QTest::mouseClick(Form2->windowHandle(), Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(Form2->isVisible());
    QTest::mouseClick(Form2->windowHandle(), Qt::LeftButton, {}, QPoint(150, 70));
    QVERIFY(Form2->isVisible());
    // Anywhere inside the box closes it, between the words too.
    const QRect label = Form2->Label1->geometry();
    QTest::mouseClick(Form2->windowHandle(), Qt::LeftButton, {}, QPoint(label.left() + 1, label.bottom() - 1));
    QVERIFY(!Form2->isVisible());
    QTRY_VERIFY(Form1->isActiveWindow());
}

void InfoWindowTest::closeBoxReturnsToMainWindowAndRunsActivation()
{
    program->addTrack(QStringLiteral("song.mp3"), QStringLiteral("tone-3s.mp3"));
    program->start();
    chooseTrack(0);
    // After a Pause the track is halted; the return from the info window
    // runs the activation handler, which plays on under the stopped look.
    Form1->Image28Click(Form1->Image28);
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpStopped);
    openByClickOnDisplay();
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpStopped);
    Form2->close(); // what the close box asks
    QVERIFY(!Form2->isVisible());
    QTRY_VERIFY(Form1->isActiveWindow());
    QTRY_COMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    QVERIFY(Form1->Image29->isVisibleTo(Form1));
    QCOMPARE(Form1->ListBox1->Count(), 1);
}

QTEST_MAIN(InfoWindowTest)
#include "tst_infowindow.moc"
