#pragma once
// The whole path of the program's own file, links resolved; empty when the
// system cannot tell it.

#include <string>

std::string programPath();
