/*
 * The constructor looks up its own return address to record which module raised the exception; the
 * two helpers tell the program's exceptions from standard ones by dynamic_cast.
 */
#include "exceptions.h"

#include <dlfcn.h>
#include <QFileInfo>

// Not inlined, so that the return address is the code that raises.
__attribute__((noinline)) Exception::Exception(const QString &message)
    : message_(message), utf8_(message.toStdString())
{
    void *caller = __builtin_extract_return_addr(__builtin_return_address(0));
    Dl_info info{};
    if (dladdr(caller, &info) && info.dli_fbase) {
        // A caller at 0x5234 in a module loaded at 0x5000 gives 0x234, which is the same wherever
        // the module is loaded.
        address_ = reinterpret_cast<quintptr>(caller) - reinterpret_cast<quintptr>(info.dli_fbase);
        if (info.dli_fname)
            module_ = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
    }
}

QString exceptionMessage(const std::exception &e)
{
    if (auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->Message();
    return QString::fromLocal8Bit(e.what());
}

QString exceptionClassName(const std::exception &e)
{
    if (auto *ours = dynamic_cast<const Exception *>(&e))
        return QString::fromLatin1(ours->ClassName());
    return QStringLiteral("Exception");
}
