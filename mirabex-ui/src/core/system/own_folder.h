// A folder of the running user's own, for the program's own files: opened and checked once,
// with its files opened inside it. On Linux it must be a folder that belongs to the effective
// user, reached through no link but one of the user's own, and its files are never reached
// through a link: a root run with another user's HOME writes nothing there. On Windows the files
// are the folder's by their path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/system/io_error.h"

namespace mirabex::ui {

class OwnFolder {
public:
    // `folder`, refused unless it is the user's own. With `create`, a missing folder is made
    // first (0700 on Linux, with the missing ones above it), and only inside a folder that is
    // already the user's: never a folder of this user's inside another's.
    static IoResult<OwnFolder> open(const std::filesystem::path& folder, bool create);
    // The folder `name` inside this one, under the same rule.
    IoResult<OwnFolder> sub_folder(std::string_view name, bool create) const;

    OwnFolder(OwnFolder&& other) noexcept;
    OwnFolder& operator=(OwnFolder&& other) noexcept;
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    ~OwnFolder();

    const std::filesystem::path& path() const noexcept { return path_; }

    // As replace_file, append_to_file and read_file, for the file `name` of this folder; a link
    // in that name's place is neither followed nor, for reading, taken for the file.
    IoStatus replace(std::string_view name, std::string_view contents) const;
    IoStatus append(std::string_view name, std::string_view bytes) const;
    IoResult<std::string> read(std::string_view name, std::size_t limit) const;
    // Removes the file `name` of this folder (a link in its place is removed, not followed); a
    // name that is free already is success.
    IoStatus remove(std::string_view name) const;

private:
    OwnFolder(std::filesystem::path path, std::intptr_t handle) noexcept : path_(std::move(path)), handle_(handle) {}

    std::filesystem::path path_;
    std::intptr_t handle_;  // Linux: the folder's descriptor; unused on Windows
};

}  // namespace mirabex::ui
