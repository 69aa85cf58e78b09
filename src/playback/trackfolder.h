#pragma once
// The track folder, relative to the current directory at the moment it is
// read, and the prefix that makes a listed name into a path, with the
// platform's separator between the parts.

#include <string>

// The platform's separator of folder names in a path: '/' or '\\'.
char pathSeparator();

inline std::string trackFolder()
{
    return std::string("..") + pathSeparator() + "Lumetra";
}

inline std::string trackFilePrefix()
{
    return trackFolder() + pathSeparator();
}
