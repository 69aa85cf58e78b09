// On a screen with a device pixel ratio of 2 the window scales as one:
// twice the pixels, each picture pixel a plain 2 x 2 block, and the pointer
// still reaches the element it is over.
#include "support/panelplaces.h"
#include "support/programfixture.h"

#include <QTest>

class HighDensityTest : public QObject {
    Q_OBJECT
private slots:
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup() { program.reset(); }

    void windowScalesAsOne();
    void picturesArePlainlyScaled_data();
    void picturesArePlainlyScaled();
    void hoverStaysRight();

private:
    std::unique_ptr<ProgramFixture> program;
};

void HighDensityTest::windowScalesAsOne()
{
    program->start();
    QCOMPARE(widgetOf(Form1)->devicePixelRatio(), 2.0);
    QCOMPARE(widgetOf(Form1)->size(), QSize(329, 386));
    const QImage shot = widgetOf(Form1)->grab().toImage();
    QCOMPARE(shot.size(), QSize(658, 772));
    QCOMPARE(widgetOf(Form1->Panel1)->geometry(), QRect(0, 320, 330, 66));
    // Text is drawn at the scaled size: the list's item height doubles.
    listWidgetOf(Form1->ListBox1)->addItem(QStringLiteral("Трек.mp3"));
    QCOMPARE(listWidgetOf(Form1->ListBox1)->visualItemRect(listWidgetOf(Form1->ListBox1)->item(0)).height(), 13);
}

void HighDensityTest::picturesArePlainlyScaled_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QPoint>("pictureSpot");
    QTest::newRow("panel background") << "Image8" << QPoint(60, 50);
    QTest::newRow("panel glyph") << "Image8" << QPoint(145, 48);
    QTest::newRow("display picture") << "Image5" << QPoint(100, 80);
    QTest::newRow("mode toggle") << "Image13" << QPoint(6, 6);
}

void HighDensityTest::picturesArePlainlyScaled()
{
    QFETCH(QString, element);
    QFETCH(QPoint, pictureSpot);
    program->start();
    auto *image = child<TImage>(Form1, element);
    const QImage shot = widgetOf(Form1)->grab().toImage();
    const QPoint inWindow = widgetOf(image)->mapTo(widgetOf(Form1), pictureSpot) * 2;
    const QRgb expected = image->Picture().pixel(pictureSpot.x(), pictureSpot.y());
    for (QPoint offset : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
        QCOMPARE(QColor(shot.pixel(inWindow + offset)), QColor(expected));
}

void HighDensityTest::hoverStaysRight()
{
    program->addTrack(QStringLiteral("song.mp3"));
    program->start();
    chooseTrack(0);
    // The window overload: the widget one of QTest misplaces the pointer
    // when the screen is scaled.
    const QPoint stop = widgetOf(Form1->Panel1)->mapTo(widgetOf(Form1), PanelPlace::stopSlot);
    QTest::mouseMove(widgetOf(Form1)->windowHandle(), stop);
    QTest::mouseMove(widgetOf(Form1)->windowHandle(), stop + QPoint(1, 0));
    QVERIFY(isShown(Form1->Image22));
    QCOMPARE(asQColor(Form1->Label1->fontColor()), QColor(166, 202, 240));
    QTest::mouseMove(widgetOf(Form1)->windowHandle(),
                     widgetOf(Form1->Panel1)->mapTo(widgetOf(Form1), PanelPlace::bare));
    QVERIFY(!isShown(Form1->Image22));
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HighDensityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
