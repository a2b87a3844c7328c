// Icon files: reading the tool types of an icon and finding one of them.
#pragma once

#include <string>
#include <vector>

// An icon as read from its file. Only the tool types are kept.
struct DiskObject {
    // Null-terminated array of the icon's tool type entries in file order; never null
    // (an icon without tool types has an empty array). Owned by the icon.
    char** do_ToolTypes = nullptr;

    explicit DiskObject(std::vector<std::string> toolTypes);
    DiskObject(const DiskObject&) = delete;
    DiskObject& operator=(const DiskObject&) = delete;

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// Reads the icon file `name` + ".info", relative to the current folder. Text, classic
// binary and PNG icons are recognised by their first bytes. Null when the file is
// missing, not a regular file, larger than 1 MiB, or damaged in any way.
DiskObject* GetDiskObject(const char* name);

// Releases an icon from GetDiskObject; null does nothing.
void FreeDiskObject(DiskObject* icon);

// The value of the first entry that is `name` (ASCII case ignored) followed by "=" or by
// the end of the entry; "" for the latter. Points into the icon and lives until
// FreeDiskObject. Null when no entry matches or either argument is null.
const char* FindToolType(const char* const* toolTypes, const char* name);
