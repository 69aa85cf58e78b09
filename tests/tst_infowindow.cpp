// The info window: placement, one instance, closing by its text or close
// box, and the main window's activation handler on return.
#include "support/programfixture.h"
#include "support/steps.h"

#include "toolkit/dispatch.h"
#include "toolkit/exceptions.h"

#include <QTest>

Q_DECLARE_METATYPE(TMPModes)

namespace {
int entryOf(const QString &name)
{
    for (int index = 0; index < Form1->ListBox1->Count(); ++index)
        if (asQString(Form1->ListBox1->itemText(index)) == name)
            return index;
    return -1;
}
} // namespace

class InfoWindowTest : public QObject {
    Q_OBJECT
public:
    InfoWindowTest();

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
    void activationFollowsWhereTheFocusCameFrom_data();
    void activationFollowsWhereTheFocusCameFrom();

private:
    void openByClickOnDisplay();
    void closeInfoWindow();
    void closeBoxOf(const std::function<void()> &cause);
    void boxGoneFirst();
    std::unique_ptr<ProgramFixture> program;
    StepLanguage language;
};

InfoWindowTest::InfoWindowTest()
{
    language.add(QStringLiteral("info"), [this] { closeInfoWindow(); });
    language.add(QStringLiteral("pause"), [] { Form1->Image28Click(Form1->Image28); });
    language.add(QStringLiteral("failed open"), [this] {
        closeBoxOf([] {
            Form1->ListBox1->setItemIndex(entryOf(QStringLiteral("x.mp3")));
            dispatchEvent([] { Form1->ListBox1Click(Form1->ListBox1); });
        });
    });
    language.add(QStringLiteral("box"), [this] {
        closeBoxOf([] { dispatchEvent([] { throw EMCIDeviceError("No MCI device open"); }); });
    });
    language.add(QStringLiteral("box gone first"), [this] { boxGoneFirst(); });
    language.add(QStringLiteral("other program"), [] {
        emit qApp->focusWindowChanged(nullptr);
        emit qApp->focusWindowChanged(widgetOf(Form1)->windowHandle());
    });
}

void InfoWindowTest::openByClickOnDisplay()
{
    QTest::mouseClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, QPoint(160, 60));
    QTRY_VERIFY(widgetOf(Form2)->isActiveWindow());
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
    widgetOf(Form1)->move(mainPlace);
    Form1->Image5Click(Form1->Image5);
    QCOMPARE(widgetOf(Form2)->frameGeometry().topLeft(), infoPlace);
    QVERIFY(widgetOf(Form2)->isVisible());
}

void InfoWindowTest::laterShowingKeepsLastPlace()
{
    program->start();
    openByClickOnDisplay();
    widgetOf(Form2)->move(600, 500); // as if dragged by its title bar
    widgetOf(Form2)->close();
    QTRY_VERIFY(widgetOf(Form1)->isActiveWindow());
    widgetOf(Form1)->move(100, 100);
    // The dimmed display picture opens it just as well.
    Form1->Image28Click(Form1->Image28);
    QVERIFY(isShown(Form1->Image29));
    QTest::mouseClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, QPoint(160, 60));
    QTRY_VERIFY(widgetOf(Form2)->isActiveWindow());
    QCOMPARE(widgetOf(Form2)->frameGeometry().topLeft(), QPoint(600, 500));
}

void InfoWindowTest::onlyOneWindowAndBroughtToFront()
{
    program->start();
    openByClickOnDisplay();
    widgetOf(Form1)->activateWindow();
    QTRY_VERIFY(widgetOf(Form1)->isActiveWindow());
    openByClickOnDisplay();
    int infoWindows = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (dynamic_cast<TForm2 *>(elementOfForTests(window)))
            ++infoWindows;
    QCOMPARE(infoWindows, 1);
}

void InfoWindowTest::labelWrapsInFourCentredLines()
{
    program->start();
    QCOMPARE(widgetOf(Form2->Label1)->pos(), QPoint(17, 14));
    QCOMPARE(widgetOf(Form2->Label1)->size(), QSize(123, 52));
    QCOMPARE(asQString(Form2->Label1->Caption()),
             QStringLiteral("CD версія Lumetra {П.\\CD} з автоматичною закачкою файлів."));
}

void InfoWindowTest::clicksInsideAndOutsideLabel()
{
    program->start();
    openByClickOnDisplay();
    // On the picture outside the label's box: nothing.
    QTest::mouseClick(widgetOf(Form2)->windowHandle(), Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(widgetOf(Form2)->isVisible());
    QTest::mouseClick(widgetOf(Form2)->windowHandle(), Qt::LeftButton, {}, QPoint(150, 70));
    QVERIFY(widgetOf(Form2)->isVisible());
    // Anywhere inside the box closes it, between the words too.
    const QRect label = widgetOf(Form2->Label1)->geometry();
    QTest::mouseClick(widgetOf(Form2)->windowHandle(), Qt::LeftButton, {},
                      QPoint(label.left() + 1, label.bottom() - 1));
    QVERIFY(!widgetOf(Form2)->isVisible());
    QTRY_VERIFY(widgetOf(Form1)->isActiveWindow());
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
    widgetOf(Form2)->close(); // what the close box asks
    QVERIFY(!widgetOf(Form2)->isVisible());
    QTRY_VERIFY(widgetOf(Form1)->isActiveWindow());
    QTRY_COMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    QVERIFY(isShown(Form1->Image29));
    QCOMPARE(Form1->ListBox1->Count(), 1);
}

// The activation handler runs on the return from the info window only.
void InfoWindowTest::activationFollowsWhereTheFocusCameFrom_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("activations");
    QTest::addColumn<TMPModes>("mode");
    // Steps: info (the info window opened and closed), failed open (a
    // folder named .mp3 chosen: its box closed), pause (the Pause command
    // on the playing track), box (an error of a handler that leaves the
    // device alone: its box closed), box gone first (a box of ours whose
    // window goes before the focus returns), other program (the focus goes to
    // another program's window and comes back).
    QTest::newRow("info window closes") << "info" << 1 << TMPModes::mpPlaying;
    QTest::newRow("box closes, info window never shown") << "failed open" << 0 << TMPModes::mpNotReady;
    QTest::newRow("box closes after the info window was shown")
        << "info, failed open" << 1 << TMPModes::mpNotReady;
    QTest::newRow("box closes over a paused track") << "pause, box" << 0 << TMPModes::mpStopped;
    QTest::newRow("box closes over a paused track, info window shown before")
        << "info, pause, box" << 1 << TMPModes::mpStopped;
    QTest::newRow("box's window gone before the focus returns") << "pause, box gone first" << 0 << TMPModes::mpStopped;
    QTest::newRow("another program's window comes and goes") << "pause, other program" << 0 << TMPModes::mpStopped;
}

void InfoWindowTest::closeInfoWindow()
{
    openByClickOnDisplay();
    widgetOf(Form2)->close();
    QTRY_VERIFY(widgetOf(Form1)->isActiveWindow());
}

// The box that `cause` brings is closed.
void InfoWindowTest::closeBoxOf(const std::function<void()> &cause)
{
    const auto box = closeNextBox();
    cause();
    QVERIFY(box->shown);
    // What the person looks for next: no further box comes.
    const auto next = closeNextBox();
    QTest::qWait(400);
    QVERIFY2(!next->shown, qPrintable(QStringLiteral("a further box: ") + next->text));
    stopBoxWatch();
}

// As under a window manager: the box's window is destroyed before the
// focus comes back to the main window.
void InfoWindowTest::boxGoneFirst()
{
    auto *box = new QWidget(nullptr, Qt::Dialog);
    box->show();
    box->activateWindow();
    QTRY_VERIFY(box->isActiveWindow());
    delete box;
    widgetOf(Form1)->activateWindow();
    QTRY_VERIFY(widgetOf(Form1)->isActiveWindow());
}

void InfoWindowTest::activationFollowsWhereTheFocusCameFrom()
{
    QFETCH(QString, steps);
    QFETCH(int, activations);
    QFETCH(TMPModes, mode);
    program->addTrack(QStringLiteral("song.mp3"), QStringLiteral("tone-3s.mp3"));
    QVERIFY(QDir(program->trackDir()).mkdir(QStringLiteral("x.mp3")));
    program->start();
    QCOMPARE(Form1->ListBox1->Count(), 2);
    int runs = 0;
    const TNotifyEvent activate = Form1->OnActivate;
    Form1->OnActivate = [&](TObject *sender) {
        ++runs;
        activate(sender);
    };
    chooseTrack(entryOf(QStringLiteral("song.mp3")));
    language.performAll(steps);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(runs, activations);
    QCOMPARE(Form1->MediaPlayer1->Mode(), mode);
}

QTEST_MAIN(InfoWindowTest)
#include "tst_infowindow.moc"
