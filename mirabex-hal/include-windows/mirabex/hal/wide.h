// UTF-8 <-> wide strings for Win32 calls.
#pragma once

#include <string>
#include <string_view>

#include "mirabex/hal/text.h"

namespace mirabex::hal::windows_backend {

inline std::wstring widen(std::string_view utf8) {
    const std::u16string u16 = text::utf8_to_utf16(utf8);
    // Copies unit by unit: wchar_t is 16 bits on Windows, so surrogate pairs stay intact.
    return std::wstring(u16.begin(), u16.end());
}

inline std::string narrow(std::wstring_view wide) {
    // Views the same units without a copy; the explicit size keeps embedded nulls.
    return text::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace mirabex::hal::windows_backend
