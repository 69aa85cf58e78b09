#pragma once
// The two interfaces of /org/mpris/MediaPlayer2, as thin adaptors over the
// service: properties read its state, methods hand over to it.

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include "mprisrequests.h"
#include "mprisstate.h"

// What the adaptors serve: the service behind them.
class MprisBackend {
public:
    virtual ~MprisBackend() = default;
    // A change not yet read is read first.
    virtual const MprisPlayerState &state() = 0;
    virtual QVariantMap metadata() = 0;
    virtual qlonglong positionUs() = 0;
    // Clamped to 0 … 1; never NaN.
    virtual void setVolume(double volume) = 0;
    // The refusal's text while no command can be taken (a message box is
    // open), else empty.
    virtual QString busyRefusal() = 0;
    // Queued behind the commands not yet carried out.
    virtual void command(MprisRequest request) = 0;
    // The track id of the open track, empty when none is open.
    virtual QString trackId() = 0;
    // The refusal's text, empty when the URI names a track to choose.
    virtual QString openUri(const QString &uri) = 0;
    virtual void raise() = 0;
    virtual void quit() = 0;
};

class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    MprisRootAdaptor(QObject *parent, MprisBackend *backend);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const;
    QStringList SupportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    MprisBackend *backend_;
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    MprisPlayerAdaptor(QObject *parent, MprisBackend *backend);

    QString PlaybackStatus() const;
    // The program has one speed.
    double Rate() const { return 1.0; }
    void setRate([[maybe_unused]] double rate) {}
    // The playback volume: below 0 is 0, above 1 is 1; NaN and other
    // types are refused (MprisPropertiesAdaptor).
    double Volume() const;
    void setVolume(double volume);
    QVariantMap Metadata() const;
    qlonglong Position() const;
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    bool CanControl() const { return true; }

public slots:
    // While a message box is open the commands are refused with
    // BoxOpenError: the window cannot be used then.
    void Next(const QDBusMessage &message);
    void Previous(const QDBusMessage &message);
    void Pause(const QDBusMessage &message);
    void PlayPause(const QDBusMessage &message);
    void Stop(const QDBusMessage &message);
    void Play(const QDBusMessage &message);
    // Moves within the open track, in microseconds.
    void Seek(qlonglong Offset, const QDBusMessage &message);
    // Ignored for a track id other than the open track's and for a
    // position before the start.
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position, const QDBusMessage &message);
    // Chooses the track list's entry of an MP3 of the track folder;
    // anything else is answered with InvalidArgs.
    void OpenUri(const QString &Uri, const QDBusMessage &message);

signals:
    void Seeked(qlonglong Position);

private:
    void request(MprisRequest request, const QDBusMessage &message);

    MprisBackend *backend_;
};

// The error of a command refused while a message box is open.
inline constexpr const char *BoxOpenError = "org.lumetra.Player.Error.MessageBoxOpen";

// The properties of the two interfaces above, read and written as Qt
// would, except that a written value of the wrong type or NaN is refused
// with InvalidArgs (Qt converts what it can and reports other failures as
// internal errors).
class MprisPropertiesAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    // Qt describes the standard interface itself (with PropertiesChanged);
    // the object's description must not name it twice.
    Q_CLASSINFO("D-Bus Introspection", "  <!-- org.freedesktop.DBus.Properties: see below -->\n")
public:
    explicit MprisPropertiesAdaptor(QObject *parent);

public slots:
    QDBusVariant Get(const QString &interfaceName, const QString &propertyName, const QDBusMessage &message);
    QVariantMap GetAll(const QString &interfaceName, const QDBusMessage &message);
    void Set(const QString &interfaceName, const QString &propertyName, const QDBusVariant &value,
             const QDBusMessage &message);

private:
    // The adaptor serving the interface, or nullptr with the error sent.
    QDBusAbstractAdaptor *adaptorFor(const QString &interface, const QDBusMessage &message) const;
};
