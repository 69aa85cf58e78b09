#pragma once
#include <QDir>
#include <QString>

// The track folder, relative to the current directory at the moment it is
// read, and the prefix that makes a listed name into a path.
inline QString trackFolder()
{
    return QStringLiteral("../Lumetra");
}

inline QString trackFilePrefix()
{
    return QStringLiteral("..") + QDir::separator() + QStringLiteral("Lumetra") + QDir::separator();
}
