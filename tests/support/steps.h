#pragma once
// A session written as a row of steps, as the table-driven tests write
// them: "choose 1, wait 1.5, hear 1:0". A step is a phrase of one or more
// words ("pause", "info again"), followed by an argument where the phrase
// takes one ("wait 1.5", "key Down", "seen focus Пісня.mp3"). Each test
// adds the phrases of its own; `wait S` (seconds) is every test's.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

// What follows a step's phrase, read as the rows write it.
class StepArgument {
public:
    explicit StepArgument(QString text) : text_(std::move(text)) {}
    const QString &text() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }
    int number() const { return text_.toInt(); }
    double seconds() const { return text_.toDouble(); }
    // The seconds as a span, to the millisecond.
    std::chrono::milliseconds span() const;
    // "T:S": track T, second S.
    int track() const { return text_.section(QLatin1Char(':'), 0, 0).toInt(); }
    int second() const { return text_.section(QLatin1Char(':'), 1).toInt(); }

private:
    QString text_;
};

class StepLanguage {
public:
    using Action = std::function<void()>;
    using ActionWithArgument = std::function<void(const StepArgument &)>;

    StepLanguage();
    // A phrase that is the whole step.
    void add(const QString &phrase, Action action);
    // A phrase followed by an argument, or alone (an empty argument). A
    // phrase added again replaces the earlier one.
    void add(const QString &phrase, ActionWithArgument action);

    // Does one step: of the phrases that begin it, word for word, the
    // longest. A step that none begins fails the current test.
    void perform(const QString &step) const;
    // Does the steps one after another until one fails the current test.
    void performAll(const QStringList &steps) const;
    void performAll(const QString &steps) const { performAll(split(steps)); }
    // The steps of a row, which a comma and a space part.
    static QStringList split(const QString &steps);

private:
    struct Entry {
        QString phrase;
        ActionWithArgument action;
        bool takesArgument;
    };
    void put(const QString &phrase, ActionWithArgument action, bool takesArgument);
    const Entry *find(const QString &phrase) const;

    std::vector<Entry> entries_;
};
