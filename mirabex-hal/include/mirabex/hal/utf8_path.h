// Paths from and to the UTF-8 text used everywhere inside the programs. A narrow std::string
// given to std::filesystem::path is read in the Windows code page, not as UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mirabex {

inline std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace mirabex
