/*
 * Keeps one process-wide override path; while it is empty, each lookup asks the platform again.
 */
#include "startupsound.h"

namespace {
std::string &chosenPath()
{
    static std::string path;
    return path;
}
} // namespace

std::string startupSoundPath()
{
    return chosenPath().empty() ? platformStartupSoundPath() : chosenPath();
}

void setStartupSoundPath(const std::string &path)
{
    chosenPath() = path;
}
