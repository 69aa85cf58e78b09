// What assistive technology finds in the main window: names from the
// hints, or short Ukrainian names where an element has none, the list and
// the progress bar with its value.
#include "support/programfixture.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>

// QtTest calls init and cleanup around every data row as well as every plain test, so each gets a
// program of its own and no state passes between them. The tests call start themselves, which
// leaves room to add tracks first.
class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup() { program.reset(); }

    void namesAndRoles_data();
    void namesAndRoles();
    void progressBarValue();
    void pressingAGlyphRunsItsCommand();

private:
    std::unique_ptr<ProgramFixture> program;
};

void AccessibilityTest::namesAndRoles_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    // The element's object name doubles as the row's tag, so a failure tells which element it was.
    // Names go through fromUtf8 because they are Cyrillic; the role is cast to int to match its
    // column.
    const auto row = [](const char *element, const char *name, QAccessible::Role role) {
        QTest::newRow(element) << QString::fromLatin1(element) << QString::fromUtf8(name) << int(role);
    };
    row("Image18", "Попередній", QAccessible::Button);
    row("Image20", "Відтворити", QAccessible::Button);
    row("Image22", "Зупинити", QAccessible::Button);
    row("Image24", "Наступний", QAccessible::Button);
    row("Image28", "Призупинити", QAccessible::Button);
    row("Image15", "Режим \"компакт\"", QAccessible::Button);
    row("Image26", "Режим \"основний\"", QAccessible::Button);
    // These elements share their names with the buttons above and differ only in role: Image17 and
    // Image18 are both "Попередній", one a graphic, the other a button.
    row("Image17", "Попередній", QAccessible::Graphic);
    row("Image19", "Відтворити", QAccessible::Graphic);
    row("Image21", "Зупинити", QAccessible::Graphic);
    row("Image23", "Наступний", QAccessible::Graphic);
    row("Image27", "Призупинити", QAccessible::Graphic);
    row("Image13", "Режим \"компакт\"", QAccessible::Graphic);
    row("Image25", "Режим \"основний\"", QAccessible::Graphic);
    row("Image5", "Про видання", QAccessible::Button);
    row("Image29", "Про видання", QAccessible::Button);
    row("ListBox1", "Треки", QAccessible::List);
    row("Gauge1", "Прогрес", QAccessible::ProgressBar);
}

void AccessibilityTest::namesAndRoles()
{
    QFETCH(QString, element);
    QFETCH(QString, name);
    QFETCH(int, role);
    program->start();
    // An unknown object name makes findChild return null, and the query then gives null too, so
    // the check below fails instead of crashing.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widgetOf(Form1)->findChild<QWidget *>(element));
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(int(face->role()), role);
}

void AccessibilityTest::progressBarValue()
{
    program->start();
    // 42 is neither end of the range, so a value stuck at 0 or 100 would be noticed.
    Form1->Gauge1->setProgress(42);
    QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(widgetOf(Form1->Gauge1))->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), 42);
    QCOMPARE(value->maximumValue().toInt(), 100);
    // The list is reachable from the window's own interface.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(widgetOf(Form1));
    // Only direct children of the window count; a list nested deeper would not be found.
    bool listFound = false;
    for (int i = 0; i < window->childCount(); ++i)
        listFound |= window->child(i)->object() == widgetOf(Form1->ListBox1);
    QVERIFY(listFound);
}

void AccessibilityTest::pressingAGlyphRunsItsCommand()
{
    // Three seconds of sound should outlast the steps before the press, so that the press and not
    // the track's end stops the player.
    program->addTrack(QStringLiteral("song.mp3"), QStringLiteral("tone-3s.mp3"));
    program->start();
    chooseTrack(0);
    // Shown directly, where a user would bring the glyph up by hovering over its slot.
    Form1->Image28->setVisible(true);
    QAccessibleActionInterface *action =
        QAccessible::queryAccessibleInterface(widgetOf(Form1->Image28))->actionInterface();
    QVERIFY(action);
    // The action goes through the accessibility interface with no pointer event, and must halt the
    // player as a click does.
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpStopped);
    QVERIFY(isShown(Form1->Image29));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
