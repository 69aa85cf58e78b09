#pragma once
// Starts the program's two windows the way the main block does, on the
// offscreen platform, with a silent real-time audio sink, in a temporary
// CD folder: the current directory is <root>/player, so the track folder
// ../Lumetra/ is <root>/Lumetra.

#include "support/boxwatch.h"
#include "support/elements.h"
#include "support/testbasics.h"

#include "app/application.h"
#include "app/form2.h"
#include "skin/form1.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class ProgramFixture {
public:
    ProgramFixture();
    ~ProgramFixture();

    // The track folder; created empty unless told otherwise.
    QString trackDir() const { return root_.path() + QStringLiteral("/Lumetra"); }
    QString playerDir() const { return root_.path() + QStringLiteral("/player"); }
    // Copies a fixture (by file name in the fixture folder) into the track
    // folder under `name`; returns its path.
    QString addTrack(const QString &name, const QString &fixture = QStringLiteral("tone-2s.mp3"));
    void removeTrackFolder();

    // Makes both windows, shows the main window and waits until it is
    // active (its activation handler has run).
    void start();

private:
    QTemporaryDir root_;
    QString previousDir_;
    std::unique_ptr<TApplication> application_;
};

// Selects entry `index` of the track list and raises its click event.
inline void chooseTrack(int index)
{
    Form1->ListBox1->setItemIndex(index);
    Form1->ListBox1Click(Form1->ListBox1);
}

// The track list's entries, top to bottom.
QStringList listed();

// The main window's look as bits: which display picture (Image5 bright,
// Image29 dimmed), which panel glyph (Image19 for the stopped look, Image27
// for the playing one) and which lit slot (Image20, Image28) are shown.
enum Shown : int { I5 = 1, I29 = 2, I19 = 4, I20 = 8, I27 = 16, I28 = 32 };
int lookBits();

// Closes the modal box that the next call opens, after `read` has seen it.
// Returns a holder for the text and caption the box showed.
struct BoxSeen {
    bool shown = false;
    QString text;
    QString caption;
    Qt::TextFormat format = Qt::AutoText;
};
std::shared_ptr<BoxSeen> closeNextBox(int afterMs = 0);
// The characters a label shows for this text in this format, as QLabel
// decides it: rich text (or automatic text that looks like markup) is
// read as HTML.
QString shownText(const QString &text, Qt::TextFormat format);
void stopBoxWatch();
