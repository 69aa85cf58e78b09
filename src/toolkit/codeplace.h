#pragma once
// Where a piece of code lies: the file name (without folder) of the module
// that holds it and its offset from the start of that module. Each
// platform answers it for its own kind of module.

#include <cstdint>
#include <string>

struct CodePlace {
    uintptr_t offset = 0;
    std::string module;
};

CodePlace codePlaceOf(const void *address);

// The file name, without folder, of the program's own executable.
std::string programFileName();
