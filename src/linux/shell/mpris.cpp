#include "mpris.h"

#include "linux/toolkit/widget.h"

#include "mpriswindow.h"
#include "linux/system/sessionbus.h"
#include "skin/form1.h"
#include "skin/remote.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <tuple>
#include <utility>

const QString MprisService::BaseName = QStringLiteral("org.mpris.MediaPlayer2.lumetra");
const QString MprisService::ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
constexpr uint doNotQueue = 4;   // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr uint primaryOwner = 1; // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER

} // namespace

MprisService::MprisService(TForm1 &window)
    : window_(&window), windowWidget_(qtWidget(&window)), remote_(std::make_unique<TRemoteControl>(window))
{
    new MprisRootAdaptor(this, this);
    playerAdaptor_ = new MprisPlayerAdaptor(this, this);
    new MprisPropertiesAdaptor(this);
    updateTimer_.setSingleShot(true);
    updateTimer_.setInterval(0);
    connect(&updateTimer_, &QTimer::timeout, this, &MprisService::update);
    // The cover's copy comes later than the rest of the metadata.
    connect(&covers_, &MprisCovers::copied, this, &MprisService::scheduleUpdate);
}

TForm1 *MprisService::window() const
{
    return windowWidget_ && remote_->windowStands() ? window_ : nullptr;
}

// A connection attempt still under way is waited for: the thread must not
// outlive the service.
MprisService::~MprisService()
{
    if (connector_) {
        connector_->wait();
        delete connector_;
    }
    stopServing();
    if (window() && outcomeObserver_)
        window()->MediaPlayer1->forgetObserver(outcomeObserver_);
}

void MprisService::start()
{
    // No desktop control listens on a bus that is not the desktop's, and
    // a bus that did not answer would hold the connection's thread.
    if (!answeringSessionBus())
        return;
    auto connected = std::make_shared<std::atomic<bool>>(false);
    connector_ = QThread::create([connected] { *connected = QDBusConnection::sessionBus().isConnected(); });
    connect(connector_, &QThread::finished, this, [this, connected] { onConnected(*connected); });
    connector_->start();
}

// The object is there before the name, so a client that sees the name
// appear finds it at once.
void MprisService::onConnected(bool connected)
{
    if (!connected || !window())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        return;
    connected_ = true;
    requestName(BaseName, false);
}

// Asked without waiting; a name in use gets the usual instance suffix.
void MprisService::requestName(const QString &name, bool last)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    call << name << doNotQueue;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name, last](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (!reply.isError() && reply.value() == primaryOwner)
            onNameOwned(name);
        else if (!last)
            requestName(BaseName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()), true);
        else {
            stopServing();
            emit refused();
        }
    });
}

void MprisService::onNameOwned(const QString &name)
{
    if (!window()) {
        stopServing();
        return;
    }
    outcomeObserver_ = window()->MediaPlayer1->observeOutcomes([this] { scheduleUpdate(); });
    remote_->setChangeHandler([this] {
        scheduleUpdate();
        scheduleRun();
    });
    // No client knows the name yet: the first reading tells nobody.
    MprisPlayerState unknown;
    readState(unknown);
    serviceName_ = name;
}

void MprisService::stopServing()
{
    if (!connected_)
        return;
    connected_ = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name is given back without waiting for the answer: a bus that
    // has stopped answering must not hold the program on its way out (the
    // connection's end releases the name all the same).
    if (!serviceName_.isEmpty()) {
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << serviceName_;
        bus.send(release);
    }
    bus.unregisterObject(ObjectPath);
    serviceName_.clear();
}

// Notices come in bursts (a command is several player operations, a
// progress tick two queries): they are read together once the burst is over.
void MprisService::scheduleUpdate()
{
    if (!reading_ && !updateTimer_.isActive())
        updateTimer_.start();
}

void MprisService::update()
{
    MprisPlayerState before;
    if (readState(before))
        emitChanges(before);
}

bool MprisService::readState(MprisPlayerState &before)
{
    updateTimer_.stop();
    if (!window())
        return false;
    MprisPlayerState next;
    qlonglong positionUs = 0;
    try {
        QScopedValueRollback<bool> reading(reading_, true);
        next = readMprisPlayerState(*window(), *remote_, covers_);
        positionUs = readMprisPositionUs(*remote_);
    } catch (const std::exception &) {
        // The player failed to answer; the controls keep what they knew.
        return false;
    }
    before = state_;
    state_ = next;
    noticeJump(before, positionUs);
    if (next == before)
        return false;
    if (next.url != before.url && !next.url.isEmpty())
        ++trackSerial_;
    return true;
}

// Clients move the position on by themselves while the track plays; when
// the track starts again (Stop, Next, Previous) they must be told.
void MprisService::noticeJump(const MprisPlayerState &before, qlonglong positionUs)
{
    constexpr qlonglong toleranceUs = 1'000'000;
    qlonglong expectedUs = positionUs_;
    if (before.status == MprisStatus::Playing && sincePosition_.isValid())
        expectedUs += sincePosition_.nsecsElapsed() / 1000;
    expectedUs = qMin(expectedUs, state_.lengthUs);
    const bool sameTrack = before.url == state_.url && !state_.url.isEmpty();
    positionUs_ = positionUs;
    sincePosition_.start();
    const bool moved = std::exchange(moved_, false);
    if (connected_ && sameTrack && (moved || qAbs(positionUs - expectedUs) > toleranceUs))
        emit playerAdaptor_->Seeked(positionUs);
}

void MprisService::emitChanges(const MprisPlayerState &before)
{
    QVariantMap changed;
    if (before.status != state_.status)
        changed.insert(QStringLiteral("PlaybackStatus"), mprisStatusName(state_.status));
    const auto metadataOf = [](const MprisPlayerState &state) {
        return std::tie(state.url, state.title, state.artists, state.album, state.trackNumber, state.artUrl,
                        state.lengthUs);
    };
    if (metadataOf(before) != metadataOf(state_))
        changed.insert(QStringLiteral("Metadata"), mprisMetadata(state_, trackSerial_));
    if (before.volume != state_.volume)
        changed.insert(QStringLiteral("Volume"), state_.volume);
    if (before.canPlay != state_.canPlay)
        changed.insert(QStringLiteral("CanPlay"), state_.canPlay);
    if (before.canPause != state_.canPause)
        changed.insert(QStringLiteral("CanPause"), state_.canPause);
    if (before.canGoNext != state_.canGoNext)
        changed.insert(QStringLiteral("CanGoNext"), state_.canGoNext);
    if (before.canGoPrevious != state_.canGoPrevious)
        changed.insert(QStringLiteral("CanGoPrevious"), state_.canGoPrevious);
    if (before.canSeek != state_.canSeek)
        changed.insert(QStringLiteral("CanSeek"), state_.canSeek);
    if (!connected_ || changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << playerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

const MprisPlayerState &MprisService::state()
{
    if (updateTimer_.isActive())
        update();
    return state_;
}

QVariantMap MprisService::metadata()
{
    return mprisMetadata(state(), trackSerial_);
}

qlonglong MprisService::positionUs()
{
    if (!window())
        return 0;
    QScopedValueRollback<bool> reading(reading_, true);
    return readMprisPositionUs(*remote_);
}

void MprisService::setVolume(double volume)
{
    if (window())
        setMprisVolume(*window(), volume);
    update();
}

QString MprisService::busyRefusal()
{
    return TRemoteControl::boxOpen() ? QStringLiteral(u"Відкрите вікно повідомлення: спершу закрийте його.") : QString();
}

void MprisService::command(MprisRequest request)
{
    queue(request);
}

QString MprisService::trackId()
{
    return state().url.isEmpty() ? QString() : mprisTrackId(trackSerial_);
}

QString MprisService::openUri(const QString &uri)
{
    if (!window())
        return QStringLiteral(u"Програма закривається.");
    const MprisEntry entry = mprisEntryOf(*remote_, uri);
    if (entry.index < 0)
        return entry.refusal;
    queue({MprisCommand::Open, entry.index});
    return {};
}

void MprisService::queue(MprisRequest request)
{
    queued_.push_back(request);
    scheduleRun();
}

void MprisService::scheduleRun()
{
    if (runScheduled_ || queued_.empty())
        return;
    runScheduled_ = true;
    QTimer::singleShot(0, this, &MprisService::runQueued);
}

// Commands taken before a message box opened wait until it is closed (the
// window watcher runs the turn again then).
void MprisService::runQueued()
{
    runScheduled_ = false;
    if (TRemoteControl::boxOpen())
        return;
    const std::vector<MprisRequest> requests = std::exchange(queued_, {});
    if (window() && remote_->runTurn(requests)) {
        moved_ = true;
        update();
    }
}

// What a click on the main window's taskbar entry would do; a message box
// open over it comes first, as it is what the user has to answer.
void MprisService::raise()
{
    QTimer::singleShot(0, this, [this] {
        if (!window())
            return;
        QWidget *shown = windowWidget_;
        shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
        shown->raise();
        shown->activateWindow();
        if (QWidget *box = QApplication::activeModalWidget()) {
            box->raise();
            box->activateWindow();
        }
    });
}

// As the close box: the program ends with exit code 0, also with a message
// box open, which is closed first (Quit is the desktop's way out).
void MprisService::quit()
{
    QTimer::singleShot(0, this, &MprisService::closeWindow);
}

void MprisService::closeWindow()
{
    if (!window())
        return;
    if (QWidget *box = QApplication::activeModalWidget()) {
        box->close();
        QTimer::singleShot(0, this, &MprisService::closeWindow);
        return;
    }
    windowWidget_->close();
}
