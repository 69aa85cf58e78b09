// The main window's invariants after each of a hundred random user actions
// (fixed seed), and the checker itself: each rule it guards, broken on
// purpose, is reported.
#include "support/invariants.h"
#include "support/programfixture.h"
#include "support/usersession.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Tests the checker brokenInvariants() from both sides: states broken by hand must each be
// reported, and a hundred seeded user steps must leave nothing to report. init() gives each test a
// fixture of its own, so elements shown or hidden by one test do not carry over to the next.
// Tracks are added before start(), and an ErrorBoxWatch passed to the checker makes error boxes
// count as broken rules too.
class InvariantsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup() { program.reset(); }

    void checkerReportsEachBrokenRule();
    void checkerReportsErrorBoxOfFailedChoice();
    void randomSessionKeepsInvariants();

private:
    std::unique_ptr<ProgramFixture> program;
};

void InvariantsTest::checkerReportsEachBrokenRule()
{
    program->start();
    QCOMPARE(brokenInvariants(), QStringList());

    // Image5 is already visible, so the pair now shows both pictures. Exactly one of the two has
    // to be visible: hiding Image5 mends the state, and hiding Image29 as well breaks it again.
    Form1->Image29->setVisible(true);
    QStringList broken = brokenInvariants();
    QCOMPARE(broken.size(), 1);
    QVERIFY2(broken.first().contains(QLatin1String("Image5, Image29")), qPrintable(broken.first()));
    Form1->Image5->setVisible(false);
    QCOMPARE(brokenInvariants(), QStringList());
    Form1->Image29->setVisible(false);
    QCOMPARE(brokenInvariants().size(), 1);
    Form1->Image5->setVisible(true);

    Form1->Image25->setVisible(true);
    broken = brokenInvariants();
    QCOMPARE(broken.size(), 1);
    QVERIFY2(broken.first().contains(QLatin1String("Image13, Image25")), qPrintable(broken.first()));
    // Image13 goes first and Image25 second, so this check sees neither picture of the pair.
    Form1->Image13->setVisible(false);
    Form1->Image25->setVisible(false);
    QCOMPARE(brokenInvariants().size(), 1);
    Form1->Image13->setVisible(true);
    QCOMPARE(brokenInvariants(), QStringList());
}

void InvariantsTest::checkerReportsErrorBoxOfFailedChoice()
{
    program->addTrack(QStringLiteral("a.mp3"));
    const QString gone = program->addTrack(QStringLiteral("b.mp3"));
    program->start();
    ErrorBoxWatch boxes;
    UserSession user;
    // The file goes only after start(), so its row is still in the list and the choice fails on
    // opening.
    QVERIFY(QFile::remove(gone));
    user.chooseTrack(1);
    const QStringList broken = brokenInvariants(&boxes);
    QCOMPARE(broken.size(), 1);
    QVERIFY2(broken.first().startsWith(QLatin1String("an error box was shown: Lumetra")), qPrintable(broken.first()));
    // Seen once, reported once.
    QCOMPARE(brokenInvariants(&boxes), QStringList());
}

void InvariantsTest::randomSessionKeepsInvariants()
{
    program->addTrack(QStringLiteral("one.mp3"), QStringLiteral("tone-1s.mp3"));
    program->addTrack(QStringLiteral("два.mp3"), QStringLiteral("tone-2s.mp3"));
    program->addTrack(QStringLiteral("three without header.mp3"), QStringLiteral("bare-2s.mp3"));
    program->start();
    ErrorBoxWatch boxes;
    // The fixed seed repeats the same choices, so the step number in a failure message can be
    // found again.
    UserSession user(20240611);
    QStringList done;
    for (int step = 1; step <= 100; ++step) {
        const QString action = user.randomStep();
        done << action;
        // Events queued by the step are handled first, so the check sees their effects as well.
        QCoreApplication::processEvents();
        const QStringList broken = brokenInvariants(&boxes);
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("after step %1 (%2): %3")
                                                  .arg(step).arg(action, broken.join(QStringLiteral("; ")))));
    }
    // The session really reached the transport commands and both modes.
    const QString log = done.join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QRegularExpression(QStringLiteral("click on Image(18|20|22|24|28)"))), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("mode toggle from compact")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("info window open")), qPrintable(log));
}

QTEST_MAIN(InvariantsTest)
#include "tst_invariants.moc"
