#pragma once
// A session bus of the test's own: a dbus-daemon started for it, ended by
// its process id (never by name: other suites run beside this one). It can
// be stopped (SIGSTOP) as a hung desktop bus is.

#include <QProcess>
#include <QString>

class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;
    ~PrivateSessionBus();

    // Starts `executable` (by default the dbus-daemon on the PATH) and
    // reads the address it listens at; false when it cannot.
    bool start(const QString &executable = {});
    QString address() const { return address_; }
    void stopAnswering();

private:
    QProcess daemon_;
    QString address_;
};
