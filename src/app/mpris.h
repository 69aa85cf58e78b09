#pragma once
// The program on the session bus as a media player the desktop can drive
// (its media keys, panel controls and tools such as playerctl): the name
// org.mpris.MediaPlayer2.lumetra, the object /org/mpris/MediaPlayer2.
// Without a bus, or when the bus refuses the name, nothing is served and
// the program runs as it would without.

#include "mprisadaptors.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class MprisPlayerAdaptor;
class QThread;

class MprisService : public QObject, public MprisBackend {
    Q_OBJECT
public:
    static const QString BaseName;
    static const QString ObjectPath;

    // Watches Form1, which must exist and outlive the service.
    MprisService();
    ~MprisService() override;

    // Connects in a thread of its own, so a slow or absent bus never holds
    // up the window; serving starts once the bus has answered.
    void start();
    // The bus name owned, empty until then.
    QString serviceName() const { return serviceName_; }

    // For the interface adaptors; a change not yet read is read first.
    const MprisPlayerState &state() override;
    QVariantMap metadata() override;
    qlonglong positionUs() override;
    // Runs after the call's reply has gone: an error box must not keep the
    // caller waiting.
    void command(MprisCommand command) override;
    void raise() override;
    void quit() override;

signals:
    void serving(const QString &name);
    // Both names were refused: nothing is served.
    void refused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onConnected(bool connected);
    void requestName(const QString &name, bool last);
    void onNameOwned(const QString &name);
    void stopServing();
    void scheduleUpdate();
    void update();
    void emitChanges(const MprisPlayerState &before);
    void noticeJump(const MprisPlayerState &before, qlonglong positionUs);

    MprisPlayerAdaptor *playerAdaptor_ = nullptr;
    QThread *connector_ = nullptr;
    bool connected_ = false;
    QString serviceName_;
    MprisPlayerState state_;
    int trackNumber_ = 0;
    // Runs update() once a burst of notices is over; stopped when a
    // reader has run it first.
    QTimer updateTimer_;
    // Where the track stood at the last reading, and since when.
    qlonglong positionUs_ = 0;
    QElapsedTimer sincePosition_;
    // Our own queries of the player notify too; they must not loop.
    bool reading_ = false;
};
