#pragma once
// The program on the session bus as a media player the desktop can drive
// (its media keys, panel controls and tools such as playerctl): the name
// org.mpris.MediaPlayer2.lumetra, the object /org/mpris/MediaPlayer2.
// Without a bus, or when the bus refuses the name, nothing is served and
// the program runs as it would without.

#include "mprisadaptors.h"
#include "mpriscover.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <memory>
#include <vector>

class MprisPlayerAdaptor;
class QThread;
class TForm1;
class TRemoteControl;

class MprisService : public QObject, public MprisBackend {
    Q_OBJECT
public:
    static const QString BaseName;
    static const QString ObjectPath;

    // Watches the main window, which must outlive the service.
    explicit MprisService(TForm1 &window);
    ~MprisService() override;

    // Connects in a thread of its own, so a slow or absent bus never holds
    // up the window; serving starts once the bus has answered.
    void start();
    // The bus name owned, empty until then.
    QString serviceName() const { return serviceName_; }
    // Tells when a cover's copy has been made, or found not to be made.
    const MprisCovers &covers() const { return covers_; }

    // For the interface adaptors; a change not yet read is read first.
    const MprisPlayerState &state() override;
    QVariantMap metadata() override;
    qlonglong positionUs() override;
    void setVolume(double volume) override;
    // Commands run after their calls' replies have gone (an error box must
    // not keep a caller waiting), all those queued by then in one turn:
    // a burst of them opens only its last choice of a track. While a
    // message box is open they are refused; those taken before it opened
    // wait until it is closed.
    QString busyRefusal() override;
    void command(MprisRequest request) override;
    QString trackId() override;
    QString openUri(const QString &uri) override;
    void raise() override;
    void quit() override;

signals:
    // Both names were refused: nothing is served.
    void refused();

private:
    void onConnected(bool connected);
    void requestName(const QString &name, bool last);
    void onNameOwned(const QString &name);
    void stopServing();
    void scheduleUpdate();
    void update();
    // Reads the window and its player; true when what the controls see has
    // changed since `before`, which gets the previous state.
    bool readState(MprisPlayerState &before);
    void emitChanges(const MprisPlayerState &before);
    void noticeJump(const MprisPlayerState &before, qlonglong positionUs);
    void queue(MprisRequest request);
    void scheduleRun();
    void runQueued();
    void closeWindow();

    // The main window while it stands: its widget goes with it.
    TForm1 *window() const;
    TForm1 *window_;
    QPointer<QWidget> windowWidget_;
    // What the commands may do and do, and the notices of what it offers.
    std::unique_ptr<TRemoteControl> remote_;
    int outcomeObserver_ = 0;
    MprisPlayerAdaptor *playerAdaptor_ = nullptr;
    QThread *connector_ = nullptr;
    bool connected_ = false;
    QString serviceName_;
    MprisPlayerState state_;
    // Tells the opened tracks apart in their track ids.
    int trackSerial_ = 0;
    std::vector<MprisRequest> queued_;
    bool runScheduled_ = false;
    // A command moved the open track: clients are told where it stands.
    bool moved_ = false;
    MprisCovers covers_;
    // Runs update() once a burst of notices is over; stopped when a
    // reader has run it first.
    QTimer updateTimer_;
    // Where the track stood at the last reading, and since when.
    qlonglong positionUs_ = 0;
    QElapsedTimer sincePosition_;
    // Our own queries of the player notify too; they must not loop.
    bool reading_ = false;
};
