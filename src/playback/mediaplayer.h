#pragma once
// MediaPlayer1: the program's one sound device, a small widget whose
// button bar (Play, Pause, Stop) is never seen but takes keyboard focus.
// The media layer (GStreamer) stays behind this class: callers know
// Open, Play, Position..., never a pipeline.

#include "tracktags.h"

#include <QWidget>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

enum class TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
// Numbered as the device answers the mode query. The player never
// records, seeks or stands open without a stream, so those answers (3, 4
// and 6) never come.
enum class TMPModes { mpNotReady = 0, mpStopped = 1, mpPlaying = 2, mpPaused = 5 };

using TMPBtnClickEvent = std::function<void(QObject *Sender, TMPBtnType Button, bool &DoDefault)>;
using TMPPostClickEvent = std::function<void(QObject *Sender, TMPBtnType Button)>;

class MediaDevice;

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget *parent = nullptr);
    ~TMediaPlayer() override;

    // The file the next Open opens; written directly by the program.
    QString FileName;
    bool AutoOpen = false;
    bool AutoRewind = true;
    TMPBtnClickEvent OnClick;
    TMPPostClickEvent OnPostClick;

    // Called once the owning window has loaded: opens FileName when AutoOpen is set.
    void Loaded();

    void Open();
    void Close();
    void Play();
    void Stop();
    void Pause();
    void Step();
    void Back();
    void Rewind();
    // Moves the open file to the position (clamped to the file): a file
    // that played plays on from there, a halted one stands there.
    void Seek(int32_t position_ms);
    // Milliseconds. Position and Mode never raise.
    int32_t Position();
    int32_t Length();
    TMPModes Mode();

    bool DeviceOpen() const;
    // True while no query can answer differently until the next command:
    // nothing is open, or the file stands halted or at its end with no
    // message of the media system on its way.
    bool StandsStill();
    int32_t StepSize() const { return stepSize_; }
    bool HasVideo() const { return hasVideo_; }
    bool CanEject() const { return canEject_; }
    // The open file's tags; empty when nothing is open.
    const TrackTags &Tags() const;
    // The playback volume, 0 (silence) to 1 (the file's own level): clamped
    // to that range, kept for every file opened from now on and applied at
    // once to the open one. A value that is no number changes nothing.
    double Volume() const { return volume_; }
    void setVolume(double volume);
    // Code of the most recent media command, 0 for success, and its text.
    int Error() const { return error_; }
    QString ErrorMessage() const { return errorMessage_; }

    // Button bar: the button under the focus mark, and a press on it.
    TMPBtnType FocusedButton() const { return focused_; }
    void Press(TMPBtnType button);

    // The audio sink used by pipelines made from now on, as a gst-launch
    // description; empty, the default, is the desktop's output (see
    // audiooutput.h). Tests use a silent real-time "fakesink sync=true".
    static void setAudioSink(const QString &description);
    // Begins opening a file ahead, on a thread of its own, with the audio
    // sink set now: the first Open of that very file takes it over. What
    // is not taken over is dropped with the handle.
    using OpeningAhead = std::shared_ptr<const void>;
    static OpeningAhead OpenAhead(const QString &fileName);
    // Longest time Open waits for a file to become ready to play once its
    // data has all been read, and while its medium still answers reads.
    static void setOpenTimeoutMs(int milliseconds);
    static void setSlowMediumTimeoutMs(int milliseconds);

signals:
    // Every command ends by storing its outcome, and so does every query
    // that found something changed since the last outcome told: the error,
    // what is heard (the end of the track, an error while playing), the
    // length. Observers read again through the queries, never from within
    // this signal.
    void OutcomeStored();

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void checkOpen() const;
    void setError(int code, const QString &text);
    void storeDeviceError();
    // A query's outcome: told only when it differs from the last told.
    void storeQueryOutcome(int code, const QString &text);
    void storeQueryDeviceError();
    bool standsStill();

    // Position and Length of a device that stands still, as it last
    // answered them; any other call on the device forgets them.
    struct StillAnswers {
        int32_t position;
        int32_t length;
        TMPModes mode;
    };
    std::optional<StillAnswers> still_;
    // The outcome last told by OutcomeStored.
    struct Told {
        int error;
        QString text;
        bool open;
        int state;
        int32_t length;
        bool operator==(const Told &) const = default;
    };
    Told outcome() const;
    std::optional<Told> told_;

    std::unique_ptr<MediaDevice> device_;
    int32_t stepSize_ = 0;
    bool hasVideo_ = false;
    bool canEject_ = false;
    double volume_ = 1.0;
    int error_ = 0;
    QString errorMessage_;
    TMPBtnType focused_ = TMPBtnType::btPlay;
};
