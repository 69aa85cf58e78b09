#pragma once
// The program's failures are exceptions carrying a message and, for the
// last-resort start-up handler, the place of the code that raised them.

#include <cstdint>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(const std::string &message);
    const std::string &Message() const { return message_; }
    // Offset of the raising code from the start of its module (0 if unknown).
    uintptr_t ExceptAddr() const { return address_; }
    const std::string &moduleName() const { return module_; }
    virtual const char *ClassName() const { return "Exception"; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    uintptr_t address_ = 0;
    std::string module_;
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
std::string exceptionMessage(const std::exception &e);
std::string exceptionClassName(const std::exception &e);

// The error box's text for a message: "." appended when the message is not
// empty and its last character comes after "." in code order.
std::string errorBoxText(const std::string &message);
// The text of the box shown when start-up itself fails.
std::string fatalErrorText(const std::exception &e);
