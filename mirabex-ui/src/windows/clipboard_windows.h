// The diagnostics copy on Windows: clip.exe from the system folder, fed UTF-16LE behind a
// byte-order mark. clip.exe reads input without one in the console's code page, which turns
// every accented letter of the French texts into something else.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "mirabex/hal/result.h"

namespace mirabex::ui::windows_port {

// How long clip.exe may take before it is ended and the copy reported failed.
inline constexpr std::chrono::seconds kClipTimeout{10};

// The bytes clip.exe is given: FF FE, then the text in UTF-16 little-endian.
std::string clip_input_bytes(std::string_view utf8);

// Starts `folder`\clip.exe by its full path, without a console window, writes the text into
// its standard input and waits for it within `timeout`. `folder` empty: the system folder.
Status<std::string> copy_with_clip_exe(std::string_view utf8, const std::wstring& folder = {},
                                       std::chrono::milliseconds timeout = kClipTimeout);

}  // namespace mirabex::ui::windows_port
