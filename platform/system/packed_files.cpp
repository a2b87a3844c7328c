// Finding a packed file by its path: the path resolved name by name, folders being the names'
// prefixes up to a "/".
#include "platform/system/packed_files.h"

#include <string>

namespace {

// Whether `folder` ("" for the root, else "gfx/") holds any packed file.
bool isFolder(std::span<const PackedFile> files, std::string_view folder) {
    if (folder.empty()) return true;
    for (const PackedFile& file : files)
        if (file.name.size() > folder.size() && file.name.starts_with(folder)) return true;
    return false;
}

// "a/b/" to "a/", "a/" to "": one folder up; the root stays.
void leaveFolder(std::string& folder) {
    if (folder.empty()) return;
    folder.pop_back();
    const size_t slash = folder.rfind('/');
    folder.erase(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

const PackedFile* findPackedFile(std::span<const PackedFile> files, std::string_view path) {
    std::string at;             // the folder reached so far: "" or ending in "/"
    std::string_view pending;   // the last name, entered only when another follows it
    bool mustBeFolder = false;  // a "/" or "." came after `pending`
    while (true) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (name.empty() || name == ".") {
            mustBeFolder = !pending.empty();
        } else {
            if (!pending.empty()) {
                at.append(pending);
                at.push_back('/');
                if (!isFolder(files, at)) return nullptr;
                pending = {};
                mustBeFolder = false;
            }
            if (name == "..")
                leaveFolder(at);
            else
                pending = name;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (pending.empty() || mustBeFolder) return nullptr;
    const std::string wanted = at + std::string(pending);
    for (const PackedFile& file : files)
        if (file.name == wanted) return &file;
    return nullptr;
}
