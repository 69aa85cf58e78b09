#pragma once
// Why an open refuses a file before the media system has it, in the same
// words on every platform.

#include "mediaerror.h"

#include <chrono>
#include <string>

// A FIFO, a device, a socket: reading it could wait for ever.
inline MediaError notRegularFile(const std::string &path)
{
    return {MediaErrorCode::NotRegularFile, "«" + path + "» не є звичайним файлом."};
}

// The medium did not answer within the bound.
inline MediaError notReadyInTime(const std::string &path, std::chrono::milliseconds limit)
{
    return {MediaErrorCode::OpenTimedOut,
            "Файл «" + path + "» не був готовий до відтворення протягом " + std::to_string(limit.count()) + " мс."};
}
