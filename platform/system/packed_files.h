// The files packed into the page build's program, and finding one by a path as open() takes it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// One packed file: its name below the packed root ("gfx/0.gif") and its bytes.
struct PackedFile {
    std::string_view name;
    std::span<const uint8_t> bytes;
};

// The files of the build (the generated packed_files_data.cpp); empty on the desktop.
std::span<const PackedFile> packedFiles();

// The regular file that `path` names among `files`, with the packed root as "/" and as the
// folder the program runs in; null where the path names nothing, a folder, or goes through a
// name that is no folder. "." and empty names are skipped, ".." leaves a folder (at the root it
// stays there), as the system resolves a path.
const PackedFile* findPackedFile(std::span<const PackedFile> files, std::string_view path);
