// The main window as made from its definition: layout, stacking, anchors,
// caption and title, the error box and a failed start-up.
#include "support/programfixture.h"
#include "support/skinpictures.h"

#include "app/project1.h"
#include "toolkit/dispatch.h"
#include "toolkit/exceptions.h"
#include "playback/startupsound.h"
#include "skin/pictures.h"
#include "toolkit/picture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cmath>
#include <sys/stat.h>

// Builds the real windows and compares them with values written out here: geometry, parents,
// stacking, anchors, pictures, message texts, and the ways the program ends. init() makes a new
// ProgramFixture before every row and cleanup() destroys it, so rows share no window state. A test
// that reads Form1 or Form2 calls program->start() first, while the tests of the fatal text and of
// the failed start-up drop the fixture instead. Tests that expect a message box call
// closeNextBox() before the action that raises it and read the recorded text, format and caption
// from the returned object afterwards.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // GStreamer's texts are compared as written, untranslated.
    void initTestCase() { setlocale(LC_MESSAGES, "C"); }
    // Qt Test calls this before each data row, so a row that moves, shows or closes something
    // leaves nothing behind for the next.
    void init() { program = std::make_unique<ProgramFixture>(); }
    // Runs even when a failed check has returned from the test early. Tests that reset the fixture
    // themselves leave a null pointer here, and resetting that does nothing.
    void cleanup() { program.reset(); }

    void elementsAtStart_data();
    void elementsAtStart();
    void topmostElementUnderPoint_data();
    void topmostElementUnderPoint();
    void anchorsFollowClientHeight();
    void windowCaptionTitleAndFrame();
    void picturesAreDecoded();
    void hiddenPicturesAreDrawnWhenShown_data();
    void hiddenPicturesAreDrawnWhenShown();
    void litGlyphsLieOverUnlitGlyphs_data();
    void litGlyphsLieOverUnlitGlyphs();
    void pictureFailuresAreNamed_data();
    void pictureFailuresAreNamed();
    void errorBoxText_data();
    void errorBoxText();
    void exceptionInHandlerShowsBoxAndProgramGoesOn();
    void fatalErrorTextAppendsOnePeriod_data();
    void fatalErrorTextAppendsOnePeriod();
    void failedStartUpShowsFatalBoxAndExitsWithOne_data();
    void failedStartUpShowsFatalBoxAndExitsWithOne();
    void closingMainWindowEndsLoopAndClosesPlayer();

private:
    // Null between rows and after a test has dropped it, so it must not be dereferenced past a
    // program.reset().
    std::unique_ptr<ProgramFixture> program;
};

// The window's designed element table, in creation order, written out here
// on purpose rather than read from skin/form1_definition.cpp: each row is
// the design, checked against the widget the code builds, so that a slip in
// the definition (a number, a parent, a visible flag) fails here. Timer1
// has no widget; Label2 takes the size of its text in the font it gets.
void MainWindowTest::elementsAtStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    // The element's name doubles as the row's tag, so a failure names the element and a single one
    // can be run from the command line.
    const auto row = [](const char *name, const char *parent, QRect rect, bool visible) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << rect << visible;
    };
    // The negative top puts 19 rows of the picture above the client area. Its last row is -19 +
    // 200 - 1 = 180, so it overlaps the list, which begins at 136.
    row("Image5", "Form1", {5, -19, 320, 200}, true);
    row("Image6", "Form1", {0, 5, 5, 532}, true);
    row("Image2", "Form1", {325, -6, 5, 398}, true);
    row("Image29", "Form1", {5, -19, 320, 200}, false);
    row("Image4", "Form1", {0, 0, 329, 5}, true);
    // The panel's 320 + 66 = 386 is exactly the client height. Its width of 330 is one more than
    // the client's 329, so its last column is cut off.
    row("Panel1", "Form1", {0, 320, 330, 66}, true);
    row("ListBox1", "Form1", {5, 136, 320, 185}, true);
    // Starts at x = 336, beyond the 329 pixels of client width: its visible flag is set, yet it
    // lies outside what the window shows.
    row("MediaPlayer1", "Form1", {336, 48, 85, 20}, true);
    row("Image8", "Panel1", {0, 0, 330, 66}, true);
    row("Label1", "Panel1", {56, 5, 225, 13}, true);
    row("Image13", "Panel1", {19, 8, 12, 12}, true);
    // One pixel higher than Image13, whose place it takes. Such offsets belong to the design:
    // litGlyphsLieOverUnlitGlyphs() checks that the glyphs inside the two pictures still coincide.
    row("Image15", "Panel1", {19, 7, 12, 12}, false);
    row("Image25", "Panel1", {19, 8, 12, 12}, false);
    row("Image26", "Panel1", {19, 7, 12, 12}, false);
    row("Image17", "Panel1", {94, 40, 19, 19}, false);
    row("Image18", "Panel1", {94, 40, 19, 19}, false);
    row("Image19", "Panel1", {137, 40, 16, 19}, false);
    row("Image20", "Panel1", {135, 40, 19, 19}, false);
    row("Image21", "Panel1", {176, 40, 19, 19}, false);
    row("Image22", "Panel1", {176, 40, 19, 19}, false);
    row("Image23", "Panel1", {217, 40, 19, 19}, false);
    row("Image24", "Panel1", {217, 41, 19, 19}, false);
    row("Gauge1", "Panel1", {5, 26, 318, 4}, true);
    row("Image27", "Panel1", {136, 39, 19, 19}, false);
    row("Image28", "Panel1", {136, 40, 19, 19}, false);
}

void MainWindowTest::elementsAtStart()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    program->start();
    // findChild() searches all depths, so an element under the wrong parent is still found here
    // and is caught by the parent comparison below.
    auto *element = widgetOf(Form1)->findChild<QWidget *>(name);
    QVERIFY(element);
    QCOMPARE(element->parentWidget()->objectName(), parent);
    QCOMPARE(element->geometry(), geometry);
    // Asks for visibility relative to the parent, which gives the element's own flag even if
    // something further up were hidden.
    QCOMPARE(element->isVisibleTo(element->parentWidget()), visible);
}

void MainWindowTest::topmostElementUnderPoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("element");
    QTest::newRow("top strip over display picture") << QPoint(100, 2) << "Image4";
    // Image4 covers x 0 to 328 and y 0 to 4, Image2 covers x from 325 on, so both contain this
    // point and the stacking order decides.
    QTest::newRow("top strip over right strip") << QPoint(326, 1) << "Image4";
    QTest::newRow("left strip") << QPoint(2, 100) << "Image6";
    QTest::newRow("right strip") << QPoint(327, 100) << "Image2";
    QTest::newRow("display picture") << QPoint(160, 60) << "Image5";
    QTest::newRow("track list") << QPoint(160, 200) << "ListBox1";
    // The list covers y 136 to 136 + 185 - 1 = 320, and the panel starts at 320. They share this
    // one row and the list wins it; the next row down belongs to the panel.
    QTest::newRow("list's last row over the panel") << QPoint(160, 320) << "ListBox1";
    QTest::newRow("panel background") << QPoint(160, 321) << "Image8";
    QTest::newRow("track label") << QPoint(200, 330) << "Label1";
    QTest::newRow("mode toggle") << QPoint(25, 334) << "Image13";
    QTest::newRow("progress bar") << QPoint(160, 347) << "Gauge1";
    // In window coordinates the slot of Image21 and Image22 spans x 176 to 194 and y 360 to 378.
    // Both are hidden at the start, so the point falls through to the picture behind them.
    QTest::newRow("hidden Stop slot gives the background") << QPoint(185, 370) << "Image8";
    QTest::newRow("panel's left bevel") << QPoint(1, 370) << "Image8";
}

// The element a pointer at `point` reaches: the deepest visible widget,
// named by its nearest named ancestor (a list's viewport is the list).
static QString elementAt(QWidget *window, QPoint point)
{
    // childAt() passes over hidden widgets and gives null where no child lies, which ends as an
    // empty name.
    QWidget *hit = window->childAt(point);
    while (hit && (hit->objectName().isEmpty() || hit->objectName().startsWith(QLatin1String("qt_"))))
        hit = hit->parentWidget();
    return hit ? hit->objectName() : QString();
}

void MainWindowTest::topmostElementUnderPoint()
{
    QFETCH(QPoint, point);
    QFETCH(QString, element);
    program->start();
    QCOMPARE(elementAt(widgetOf(Form1), point), element);
}

void MainWindowTest::anchorsFollowClientHeight()
{
    program->start();
    // 61 is less than the panel's own height, so its top becomes 61 - 66 = -5: the panel keeps its
    // size and its distance from the bottom rather than shrinking. 386 is the designed height,
    // where Image2 is back at 386 + 12 = 398.
    for (int clientHeight : {61, 200, 386}) {
        // The children are compared straight after this call with no event loop in between, so the
        // anchors must take effect during the resize itself.
        widgetOf(Form1)->setFixedHeight(clientHeight);
        QCOMPARE(widgetOf(Form1->Panel1)->geometry(), QRect(0, clientHeight - 66, 330, 66));
        QCOMPARE(widgetOf(Form1->Image2)->geometry(), QRect(325, -6, 5, clientHeight + 12));
        QCOMPARE(widgetOf(Form1->ListBox1)->geometry(), QRect(5, 136, 320, 185));
        QCOMPARE(widgetOf(Form1->Image5)->geometry(), QRect(5, -19, 320, 200));
        QCOMPARE(widgetOf(Form1->Gauge1)->geometry(), QRect(5, 26, 318, 4));
    }
}

void MainWindowTest::windowCaptionTitleAndFrame()
{
    program->start();
    QCOMPARE(widgetOf(Form1)->windowTitle(), QStringLiteral("Lumetra {П.\\CD}"));
    QCOMPARE(asQString(Application->Title()), QStringLiteral("Lumetra {П.\\CD}"));
    QCOMPARE(widgetOf(Form1)->size(), QSize(329, 386));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(widgetOf(Form1)->minimumSize(), widgetOf(Form1)->maximumSize());
    // frameGeometry() includes the window frame, so this is the outer corner's place on the
    // screen, not that of the client area.
    QCOMPARE(widgetOf(Form1)->frameGeometry().topLeft(), QPoint(390, 166));
    const Qt::WindowFlags flags = widgetOf(Form1)->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(widgetOf(Form1)->windowType(), Qt::Window);
    QCOMPARE(widgetOf(Form2)->windowType(), Qt::Tool);
    QCOMPARE(widgetOf(Form2)->parentWidget(), widgetOf(Form1));
    QVERIFY(!widgetOf(Form2)->isVisible());
    QCOMPARE(widgetOf(Form2)->windowTitle(), QStringLiteral("Player"));
    QCOMPARE(widgetOf(Form2)->size(), QSize(160, 80));
    // Asks the application rather than the window: it gives null while no window of the program
    // has the focus, so the window must be active by now.
    QCOMPARE(widgetOf(Form1->ListBox1), QApplication::focusWidget());
}

void MainWindowTest::picturesAreDecoded()
{
    program->start();
    const QImage panel = asQImage(Form1->Image8->Picture());
    QCOMPARE(panel.size(), QSize(330, 66));
    // The panel is dark grey and its glyph row is lighter than its body.
    QVERIFY(qGray(panel.pixel(60, 50)) < 110);
    const QImage frame = asQImage(Form1->Image4->Picture());
    // This is the picture's own size. The element showing it is 329 wide, so the two widths are
    // not meant to agree.
    QCOMPARE(frame.size(), QSize(200, 5));
    QVERIFY(qGray(frame.pixel(100, 1)) > qGray(frame.pixel(100, 0)));
    QCOMPARE(asQImage(Form2->Image1->Picture()).size(), QSize(160, 80));
}

void MainWindowTest::hiddenPicturesAreDrawnWhenShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picture");
    QTest::newRow("logo lit") << "Image29" << "image29.jpg";
    QTest::newRow("Pause lit") << "Image28" << "image28.jpg";
    QTest::newRow("full mode toggle") << "Image25" << "image25.jpg";
}

// A picture hidden at start lets its pixels go; shown, it draws its
// picture, and again after it has been hidden and shown once more.
void MainWindowTest::hiddenPicturesAreDrawnWhenShown()
{
    QFETCH(QString, name);
    QFETCH(QString, picture);
    program->start();
    auto *element = child<TImage>(Form1, name);
    QVERIFY(element);
    QVERIFY(!isShown(element));
    // Loaded afresh rather than taken from the element, so the comparison does not depend on what
    // the element kept. All sides are converted to one format because QImage counts images of
    // different formats as unequal.
    const QImage expected = asQImage(loadSkinPicture(asStdString(picture))).convertToFormat(QImage::Format_RGB32);
    for (int round = 0; round < 2; ++round) {
        element->setVisible(true);
        // Equal sizes mean the picture is drawn unscaled, which the pixel comparison below relies
        // on.
        QCOMPARE(widgetOf(element)->size(), expected.size());
        QCOMPARE(widgetOf(element)->grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
        QCOMPARE(asQImage(element->Picture()).convertToFormat(QImage::Format_RGB32), expected);
        element->setVisible(false);
    }
}

void MainWindowTest::litGlyphsLieOverUnlitGlyphs_data()
{
    QTest::addColumn<QString>("lit");
    // The picture with the unlit glyph: the panel, or the element the lit
    // one replaces.
    QTest::addColumn<QString>("unlit");
    // Where the glyph lies, in panel coordinates.
    QTest::addColumn<QRect>("glyph");
    QTest::newRow("Previous") << "Image18" << "Image8" << QRect(100, 44, 8, 9);
    QTest::newRow("Play") << "Image20" << "Image8" << QRect(142, 44, 8, 9);
    QTest::newRow("Stop") << "Image22" << "Image8" << QRect(182, 45, 7, 7);
    QTest::newRow("Next") << "Image24" << "Image8" << QRect(223, 44, 8, 9);
    // Image28 sits one pixel lower than Image27 in the element table, so its glyph must lie one
    // pixel higher within its own picture to land on the same panel point.
    QTest::newRow("Pause") << "Image28" << "Image27" << QRect(142, 45, 8, 7);
    QTest::newRow("compact mode toggle") << "Image15" << "Image13" << QRect(22, 12, 6, 3);
    QTest::newRow("full mode toggle") << "Image26" << "Image25" << QRect(22, 13, 6, 5);
}

namespace {
// A picture element's picture read at a point of the panel.
struct PanelPicture {
    QImage image;
    QPoint origin;
    // Turns a panel point into a pixel of the picture: point (100, 44) in a picture whose origin
    // is (94, 40) is its pixel (6, 4). The point must lie inside the picture.
    int green(QPoint at) const { return qGreen(image.pixel(at - origin)); }
};

// The origin comes from the widget's geometry, which is relative to its parent. It is in panel
// coordinates because the elements compared here are direct children of Panel1.
PanelPicture panelPicture(const QString &name)
{
    auto *element = child<TImage>(Form1->Panel1, name);
    return {asQImage(element->Picture()), widgetOf(element)->geometry().topLeft()};
}

// How alike the two are over `area` when the lit one is read `shift` away.
double correlation(const PanelPicture &unlit, const PanelPicture &lit, const QRect &area, QPoint shift)
{
    // Running sums for the correlation coefficient: of both values, of their squares and of their
    // products. One pass over the area is enough.
    double su = 0, sl = 0, suu = 0, sll = 0, sul = 0;
    const double n = area.width() * area.height();
    // bottom() and right() of a QRect are the last row and column inside it, hence the inclusive
    // bounds.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double u = unlit.green({x, y}), l = lit.green(QPoint(x, y) + shift);
            su += u, sl += l, suu += u * u, sll += l * l, sul += u * l;
        }
    // Between -1 and 1, and unaffected by overall brightness or contrast, so a brighter glyph of
    // the same shape still scores high. Values 1, 2, 3 against 12, 14, 16 give (88 - 6 * 42 / 3) /
    // sqrt(2 * 8) = 4 / 4 = 1.
    return (sul - su * sl / n) / std::sqrt((suu - su * su / n) * (sll - sl * sl / n));
}
}

// The lit glyph matches the unlit one best where it is, not a pixel off:
// showing the highlight looks like the same glyph lighting up.
void MainWindowTest::litGlyphsLieOverUnlitGlyphs()
{
    QFETCH(QString, lit);
    QFETCH(QString, unlit);
    QFETCH(QRect, glyph);
    program->start();
    const PanelPicture litPicture = panelPicture(lit);
    const PanelPicture unlitPicture = panelPicture(unlit);
    const QRect litRect(litPicture.origin, litPicture.image.size());
    const QRect unlitRect(unlitPicture.origin, unlitPicture.image.size());
    // With a pixel round it for its edges, as far as both pictures reach
    // for every shift tried.
    const QRect area = glyph.adjusted(-1, -1, 1, 1) & litRect.adjusted(1, 1, -1, -1) & unlitRect;
    // The area was cut down so that a shift of one pixel stays inside the lit picture. If that had
    // cut into the glyph itself, the match would be judged on part of it.
    QVERIFY(area.contains(glyph));
    QPoint best;
    // Below the lowest possible correlation, so the first shift tried replaces it.
    double bestMatch = -2;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const double match = correlation(unlitPicture, litPicture, area, {dx, dy});
            // A strict comparison: on a tie the shift tried earlier stays, so (0, 0) must beat the
            // shifts before it outright.
            if (match > bestMatch)
                bestMatch = match, best = {dx, dy};
        }
    QCOMPARE(best, QPoint(0, 0));
    // Being the best of nine shifts says nothing about how good the match is, so the value itself
    // has a floor too.
    QVERIFY2(bestMatch > 0.9, qPrintable(QString::number(bestMatch)));
}

void MainWindowTest::pictureFailuresAreNamed_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("embedded");
    // What the message begins with; libjpeg's own complaint may follow.
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << false << "Зображення «x.jpg» порожнє";
    // The space at the end tells the test that more text follows, so only the beginning is
    // compared. Rows without it are compared whole.
    QTest::newRow("damaged") << QByteArray("not a picture") << false << "Зображення «x.jpg» не вдалося декодувати: ";
    QTest::newRow("missing") << QByteArray() << true << "Зображення «x.jpg» відсутнє";
}

void MainWindowTest::pictureFailuresAreNamed()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, embedded);
    QFETCH(QString, message);
    // Stays empty when nothing is raised, and then fails the check on the beginning of the
    // message.
    QString raised;
    try {
        embedded ? loadSkinPicture("x.jpg") : decodeJpeg(data.toStdString(), "x.jpg");
    } catch (const EInvalidGraphic &e) {
        raised = asQString(e.Message());
    }
    QVERIFY2(raised.startsWith(message), qPrintable(raised));
    if (!message.endsWith(QLatin1Char(' ')))
        QCOMPARE(raised, message);
}

void MainWindowTest::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("ends in period") << "Stream contains no data." << "Stream contains no data.";
    QTest::newRow("exclamation") << "Stop!" << "Stop!";
    QTest::newRow("parenthesis") << "List index out of bounds (-1)" << "List index out of bounds (-1)";
    QTest::newRow("space") << "trailing " << "trailing ";
    QTest::newRow("comma") << "a," << "a,";
    QTest::newRow("dash") << "a-" << "a-";
    QTest::newRow("quote") << "\"x\"" << "\"x\"";
    QTest::newRow("letter") << "No MCI device open" << "No MCI device open.";
    QTest::newRow("digit") << "code 7" << "code 7.";
    // A question mark gets a period after it although an exclamation mark does not.
    QTest::newRow("question") << "why?" << "why?.";
    QTest::newRow("slash") << "a/" << "a/.";
    QTest::newRow("Cyrillic letter") << "Помилка" << "Помилка.";
    // Messages hold file names: shown as written, never as markup.
    QTest::newRow("markup") << "<b>BOLD <font color=red>x.mp3" << "<b>BOLD <font color=red>x.mp3.";
    QTest::newRow("entity") << "Tom &amp; Jerry" << "Tom &amp; Jerry.";
    // The semicolon at the end gets a period as well, and the entities must not turn into angle
    // brackets on the way.
    QTest::newRow("escaped tag") << "&lt;i&gt;" << "&lt;i&gt;.";
}

void MainWindowTest::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    program->start();
    // Has to be set up before the throw: when dispatchEvent() returns, the box must already have
    // been shown and recorded.
    auto seen = closeNextBox();
    dispatchEvent([&] { throw EMCIDeviceError(asStdString(message)); });
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, shown);
    // Puts the text through the format the box used, so a box that read its text as markup fails
    // here even though the raw text above is right.
    QCOMPARE(shownText(seen->text, seen->format), shown);
    QCOMPARE(seen->caption, QStringLiteral("Lumetra {П.\\CD}"));
}

void MainWindowTest::exceptionInHandlerShowsBoxAndProgramGoesOn()
{
    program->start();
    // With no device open, the Play command fails at its first step and
    // changes nothing of the look.
    Form1->MediaPlayer1->Close();
    Form1->Image20->setVisible(true);
    auto seen = closeNextBox();
    // (9, 9) is the middle of the 19 by 19 element. It is mapped to window coordinates because the
    // click goes to the window's handle, and Qt then finds the element under the pointer as for a
    // real click.
    const QPoint playSlot = widgetOf(Form1->Image20)->mapTo(widgetOf(Form1), QPoint(9, 9));
    QTest::mouseClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, playSlot);
    QTRY_VERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("No MCI device open."));
    QVERIFY(!isShown(Form1->Image27));
    QVERIFY(isShown(Form1->Image20));
    // The program goes on: its windows take input again and the timer runs.
    QVERIFY(widgetOf(Form1)->isEnabled());
    QVERIFY(Form1->Timer1->Enabled());
    // The box may still be closing when its text has been recorded, so this waits for it to go
    // instead of checking once.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

// The fatal box's text with the address it gives: the address is not known
// before, everything else is.
static QString fatalText(const QString &seen, const QString &message)
{
    // Eight upper-case hex digits between " at " and a period with a line break. Without a match
    // the captured text is empty and the caller's comparison fails.
    const QRegularExpression address(QStringLiteral(" at ([0-9A-F]{8})\\.\\n"));
    // Both arguments go into one arg() call, which replaces the two markers in a single pass: a
    // percent marker inside the message stays as written.
    return QStringLiteral("Exception EMCIDeviceError in module tst_mainwindow at %1.\n%2\n")
        .arg(address.match(seen).captured(1), message);
}

void MainWindowTest::fatalErrorTextAppendsOnePeriod_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    QTest::newRow("letter") << "No MCI device open" << "No MCI device open.";
    QTest::newRow("period") << "Stream contains no data." << "Stream contains no data.";
    // Differs from the error box, which leaves "Stop!" alone: here just an existing period or an
    // empty message stops the period from being added.
    QTest::newRow("exclamation") << "Stop!" << "Stop!.";
    QTest::newRow("empty") << "" << "";
}

void MainWindowTest::fatalErrorTextAppendsOnePeriod()
{
    QFETCH(QString, message);
    QFETCH(QString, line);
    program.reset();
    const QString text = asQString(fatalErrorText(EMCIDeviceError(asStdString(message))));
    QCOMPARE(text, fatalText(text, line));
}

void MainWindowTest::failedStartUpShowsFatalBoxAndExitsWithOne_data()
{
    QTest::addColumn<QString>("soundName");
    QTest::addColumn<bool>("fifo");
    // %1: the start-up sound's path.
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "startup.wav" << false << "Resource not found.";
    QTest::newRow("a FIFO") << "startup.wav" << true << "«%1» не є звичайним файлом.";
    QTest::newRow("a FIFO named with markup") << "<b>BOLD <font color=red>x.wav" << true
                                              << "«%1» не є звичайним файлом.";
}

void MainWindowTest::failedStartUpShowsFatalBoxAndExitsWithOne()
{
    QFETCH(QString, soundName);
    QFETCH(bool, fifo);
    QFETCH(QString, message);
    // Project1() runs the whole program and makes its own windows, so the fixture must be gone
    // before it.
    program.reset();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString sound = folder.filePath(soundName);
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(sound).constData(), 0600), 0);
    setStartupSoundPath(asStdString(sound));
    auto seen = closeNextBox();
    const int exitCode = Project1();
    // Done before the first check, because a failing QCOMPARE returns at once and would leave this
    // path set for later tests.
    setStartupSoundPath(std::string());
    QCOMPARE(exitCode, 1);
    QVERIFY(seen->shown);
    QCOMPARE(seen->caption, QStringLiteral("Application Error"));
    // Calling arg() on a text without a marker makes Qt print a warning, so the path is filled in
    // just where the message has a place for it.
    const QString expected = fatalText(seen->text, message.contains("%1") ? message.arg(sound) : message);
    QCOMPARE(seen->text, expected);
    QCOMPARE(shownText(seen->text, seen->format), expected);
    QCOMPARE(Form1, nullptr);
    QCOMPARE(Form2, nullptr);
    QVERIFY(QApplication::topLevelWidgets().isEmpty()
            || std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                            [](QWidget *w) { return w->isVisible(); }));
}

void MainWindowTest::closingMainWindowEndsLoopAndClosesPlayer()
{
    program->start();
    QVERIFY(Form1->MediaPlayer1->deviceOpen());
    // The timer fires once exec() is running. Closing the window before that would leave the loop
    // with nothing to end it.
    QTimer::singleShot(0, widgetOf(Form1), [] { widgetOf(Form1)->close(); });
    QCOMPARE(QApplication::exec(), 0);
    // The window is still there until the application destroys it, which
    // stops the timer and closes the player.
    QVERIFY(Form1);
    // Taken before the reset, since Form1 is not to be used after it. A QPointer turns null by
    // itself when its widget is destroyed.
    QPointer<QWidget> player = widgetOf(Form1->MediaPlayer1);
    program.reset();
    QVERIFY(player.isNull());
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
