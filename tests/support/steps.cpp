/*
 * Keeps a table of phrases with their actions and runs written steps against it. Both add() forms
 * end in put(), which stores one kind of action and a flag telling whether an argument may follow.
 * perform() looks for the longest fitting phrase and passes on the remaining words; performAll()
 * repeats that until the test has failed.
 */
#include "steps.h"

#include <QTest>

#include <cmath>

std::chrono::milliseconds StepArgument::span() const
{
    return std::chrono::milliseconds(std::llround(seconds() * 1000));
}

StepLanguage::StepLanguage()
{
    add(QStringLiteral("wait"), [](const StepArgument &seconds) { QTest::qWait(int(seconds.span().count())); });
}

void StepLanguage::add(const QString &phrase, Action action)
{
    put(phrase, [action = std::move(action)](const StepArgument &) { action(); }, false);
}

void StepLanguage::add(const QString &phrase, ActionWithArgument action)
{
    put(phrase, std::move(action), true);
}

void StepLanguage::put(const QString &phrase, ActionWithArgument action, bool takesArgument)
{
    // Removing the old entry first keeps phrases unique, so find() may return its first match.
    std::erase_if(entries_, [&](const Entry &entry) { return entry.phrase == phrase; });
    entries_.push_back({phrase, std::move(action), takesArgument});
}

const StepLanguage::Entry *StepLanguage::find(const QString &phrase) const
{
    for (const Entry &entry : entries_)
        if (entry.phrase == phrase)
            return &entry;
    return nullptr;
}

void StepLanguage::perform(const QString &step) const
{
    const QStringList words = step.split(QLatin1Char(' '));
    // For "wait 1.5" the two-word phrase is not found, then "wait" matches and gets "1.5". A
    // phrase without an argument matches only as the whole step.
    for (qsizetype length = words.size(); length > 0; --length) {
        const Entry *entry = find(words.mid(0, length).join(QLatin1Char(' ')));
        if (entry && (length == words.size() || entry->takesArgument)) {
            entry->action(StepArgument(words.mid(length).join(QLatin1Char(' '))));
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("unknown step \"%1\"").arg(step)));
}

void StepLanguage::performAll(const QStringList &steps) const
{
    for (const QString &step : steps) {
        perform(step);
        // A failure inside perform() merely returns from it, so it has to be asked for here.
        if (QTest::currentTestFailed())
            return;
    }
}

QStringList StepLanguage::split(const QString &steps)
{
    return steps.split(QStringLiteral(", "), Qt::SkipEmptyParts);
}
