// The steps of the table-driven sessions (support/steps.h): which phrase a
// step runs and with what argument, where phrases begin alike.
#include "support/steps.h"

#include <QElapsedTimer>
#include <QTest>

class StepsTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void longestPhraseRuns_data();
    void longestPhraseRuns();
    void phraseAddedAgainReplacesTheEarlier();
    void argumentsAsTheRowsWriteThem();
    void waitIsEveryLanguages();

private:
    StepLanguage language;
    // What the last step ran: its phrase, a bar, its argument.
    QString ran;
};

void StepsTest::init()
{
    language = StepLanguage();
    ran.clear();
    for (const char *phrase : {"info", "info again", "no box", "close", "taskbar close"})
        language.add(QString::fromLatin1(phrase), [this, phrase] { ran = QLatin1String(phrase) + u'|'; });
    for (const char *phrase : {"choose", "choose busy", "box", "seen", "key"})
        language.add(QString::fromLatin1(phrase), [this, phrase](const StepArgument &argument) {
            ran = QLatin1String(phrase) + u'|' + argument.text();
        });
}

void StepsTest::longestPhraseRuns_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("runs");
    // The step, and what it runs: the phrase, a bar, the argument. Phrases
    // that begin alike ("info", "info again"; "choose", "choose busy"), one
    // that ends in another ("no box"), arguments left out, of one word and
    // of several.
    const std::pair<const char16_t *, const char16_t *> rows[] = {
        {u"info", u"info|"},
        {u"info again", u"info again|"},
        {u"choose 1", u"choose|1"},
        {u"choose busy 1", u"choose busy|1"},
        {u"box", u"box|"},
        {u"box 60", u"box|60"},
        {u"no box", u"no box|"},
        {u"taskbar close", u"taskbar close|"},
        {u"seen focus Пісня Сонця.mp3", u"seen|focus Пісня Сонця.mp3"},
        {u"key space", u"key|space"},
    };
    for (const auto &[step, runs] : rows) {
        const QString text = QString::fromUtf16(step);
        QTest::newRow(text.toUtf8().constData()) << text << QString::fromUtf16(runs);
    }
}

void StepsTest::longestPhraseRuns()
{
    QFETCH(QString, step);
    QFETCH(QString, runs);
    language.perform(step);
    QCOMPARE(ran, runs);
}

void StepsTest::phraseAddedAgainReplacesTheEarlier()
{
    language.add(QStringLiteral("info"), [this] { ran = QStringLiteral("replaced"); });
    language.performAll(QStringLiteral("choose 2, info"));
    QCOMPARE(ran, QStringLiteral("replaced"));
}

void StepsTest::argumentsAsTheRowsWriteThem()
{
    QCOMPARE(StepLanguage::split(QStringLiteral("choose 1, hear 1:0, wait 1.5")),
             QStringList({"choose 1", "hear 1:0", "wait 1.5"}));
    QVERIFY(StepLanguage::split(QString()).isEmpty());
    const StepArgument toneAt(QStringLiteral("1:3"));
    QCOMPARE(toneAt.track(), 1);
    QCOMPARE(toneAt.second(), 3);
    QCOMPARE(StepArgument(QStringLiteral("3.6")).span(), std::chrono::milliseconds(3600));
    QCOMPARE(StepArgument(QStringLiteral("1.1")).span(), std::chrono::milliseconds(1100));
    QCOMPARE(StepArgument(QStringLiteral("60")).number(), 60);
}

void StepsTest::waitIsEveryLanguages()
{
    QElapsedTimer timer;
    timer.start();
    StepLanguage().perform(QStringLiteral("wait 0.2"));
    QVERIFY2(timer.elapsed() >= 200, qPrintable(QStringLiteral("waited %1 ms").arg(timer.elapsed())));
}

QTEST_GUILESS_MAIN(StepsTest)
#include "tst_steps.moc"
