#pragma once
// The whole path of a loaded module's file (the program's own for null),
// however long; empty when Windows cannot tell it.

#include <windows.h>

#include <string>

std::wstring modulePath(HMODULE module);
