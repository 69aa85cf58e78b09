#pragma once
// The program keeps its texts in UTF-8; the system's wide functions take
// UTF-16. Texts cross between the two here and nowhere else.

#include <string>
#include <string_view>

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
