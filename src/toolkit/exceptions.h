#pragma once
// The program's failures are exceptions carrying a message and, for the
// last-resort start-up handler, the address of the code that raised them.

#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(const QString &message);
    const QString &Message() const { return message_; }
    // Offset of the raising code from the start of its module (0 if unknown).
    quintptr ExceptAddr() const { return address_; }
    QString ModuleName() const { return module_; }
    virtual const char *ClassName() const { return "Exception"; }
    const char *what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
    quintptr address_ = 0;
    QString module_;
};

#define LUMETRA_EXCEPTION_CLASS(Name)                                 \
    class Name : public Exception {                                   \
    public:                                                           \
        using Exception::Exception;                                   \
        const char *ClassName() const override { return #Name; }      \
    };

// Raised by the player: a media file that cannot be opened, or an
// operation that needs an open device when none is open.
LUMETRA_EXCEPTION_CLASS(EMCIDeviceError)
// A list index that names no entry.
LUMETRA_EXCEPTION_CLASS(EStringListError)
// A list that cannot take another entry.
LUMETRA_EXCEPTION_CLASS(EOutOfResources)
// A skin picture that is missing or cannot be decoded.
LUMETRA_EXCEPTION_CLASS(EInvalidGraphic)

// Message of any exception, ours or a standard one.
QString exceptionMessage(const std::exception &e);
QString exceptionClassName(const std::exception &e);
