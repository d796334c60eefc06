// Whole files on handles: one write-all, one bounded read of a file on disk, one atomic replace.
// Failures are the GetLastError code that stopped them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "mirabex/hal/result.h"
#include "mirabex/os/unique_handle.h"

namespace mirabex::os {

// Writes every byte, in pieces WriteFile takes: 0, or the error that stopped it
// (ERROR_WRITE_FAULT for a write that took nothing).
int write_all(HANDLE handle, std::string_view bytes);

// The whole content of the open `file`, which must be a file on disk (a pipe, a console or a
// device: ERROR_INVALID_FUNCTION); more than `limit` bytes is ERROR_FILE_TOO_LARGE, whatever
// size it reported.
Result<std::string, int> read_regular(HANDLE file, std::size_t limit);
// The same for the file at `path`, opened for reading with every sharing mode.
Result<std::string, int> read_regular_file(const std::wstring& path, std::size_t limit);

// Writes `bytes` whole into a new file beside `target` (made exclusively), flushed to the disk,
// then moved over `target`: a crash or a full disk leaves the old file or the new one, never a
// part of either. The mode rule: the new file has the permissions its folder gives new files;
// those of the file it replaces are not taken over. 0, or the error (the temporary file is then
// removed).
int replace_file(const std::wstring& target, std::string_view bytes);

}  // namespace mirabex::os
