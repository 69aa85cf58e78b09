// Which of the folder's libraries the host holds itself, good for the
// folder's files: the library the dynamic loader would find for a soname
// (its cache, then the system's folders), with every symbol version the
// folder's files need of it, or, for a library without versions, every
// symbol they take from it, and whose own needs are met by the host too.
#pragma once

#include "manifest.h"

#include <set>
#include <string>

// The sonames among the manifest's libraries that are left to the host.
std::set<std::string> librariesTheHostHolds(const Manifest &manifest);

// The libraries whose disc copies a start needs, given those the host holds.
std::set<std::string> librariesFromTheDisc(const Manifest &manifest, const std::set<std::string> &hostHolds);
