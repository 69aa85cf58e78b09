// What the disc's player/start/MANIFEST.xz says: the streams that hold the
// files a start reads, the libraries among them that a host may hold
// itself, with what the folder's files need of each, and the files that
// stay on the disc.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct Library {
    std::string stream;   // its own stream, read only when the disc's copy is needed
    bool hostMayHold = false;
    std::set<std::string> needs;    // the sonames of the folder's libraries its disc copy needs
    std::set<std::string> versions; // symbol versions the folder's files need of it
    std::set<std::string> symbols;  // for a library without versions, the symbols they need
    // Of a library that the host's copies of others may take from the disc:
    // what the disc's copy defines.
    std::set<std::string> provides;
    std::set<std::string> providesVersions;
};

struct Manifest {
    std::vector<std::string> alwaysStreams;
    std::set<std::string> alwaysNeeds; // libraries that the files of those streams need
    std::map<std::string, Library> libraries; // every library of the start, by soname
    std::vector<std::string> streamOrder;      // the streams as they lie on the disc
    std::vector<std::string> onDisc;           // paths left on the disc, linked to
};

// A relative path of plain components: no "", ".", ".." and no leading "/".
bool plainRelativePath(const std::string &path);

// Reads the manifest; false with `error` set when it is not one.
bool readManifest(const std::string &path, Manifest &manifest, std::string &error);
