#pragma once
// The root of the program's objects: windows, their elements, the timer.

#include <string>

class TObject {
public:
    TObject() = default;
    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;
    virtual ~TObject() = default;

    std::string Name;
};
