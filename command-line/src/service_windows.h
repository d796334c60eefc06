// The Windows service's pipe security.
#pragma once

namespace mirabex::cli {

// SYSTEM and Administrators: full control. Interactive users: read and write data, but not
// FILE_CREATE_PIPE_INSTANCE (0x4), so they cannot serve the name themselves. Nobody else,
// anonymous users included.
inline constexpr wchar_t kPipeSddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x12019b;;;IU)";

}  // namespace mirabex::cli
