#pragma once
// What a media command reports: a code and the media system's text.

#include <string>

// Codes of our own failures; the media systems' own codes stay below 1000.
namespace MediaErrorCode {
constexpr int None = 0;
constexpr int NotRegularFile = 1001;
constexpr int OpenTimedOut = 1002;
constexpr int Unknown = 1003;
constexpr int QueryFailed = 1004;
constexpr int SeekFailed = 1005;
constexpr int StateChangeTimedOut = 1006;
constexpr int MissingElement = 1007;
constexpr int NoDevice = 1008;
}

struct MediaError {
    int code = MediaErrorCode::None;
    std::string text;
};
