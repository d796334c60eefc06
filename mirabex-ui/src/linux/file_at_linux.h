// The program's own files on Linux, each a name inside an open folder (or AT_FDCWD and a whole
// path): the path functions and the own folder share them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/system/io_error.h"

namespace mirabex::ui::linux_port {

// Writes `contents` whole over `name` by the one atomic replace: a new file (0666 less the
// umask) renamed over it, which keeps the old file's mode only when it was the user's alone (of
// one name, theirs, where no one else could have made that name, as in their own folders), and
// never its write bits for group and others nor its set-user and set-group bits; a link in
// `name`'s place is replaced, not followed.
IoStatus replace_at(int folder, const std::string& name, std::string_view contents);

// Appends `bytes` with one write, creating the file when missing and never truncating. With
// `no_link`, a link in `name`'s place fails with ELOOP.
IoStatus append_at(int folder, const std::string& name, std::string_view bytes, bool no_link);

// The whole content of the regular file `name`; more than `limit` bytes is an error. With
// `no_link`, a link in `name`'s place fails with ELOOP.
IoResult<std::string> read_at(int folder, const std::string& name, std::size_t limit, bool no_link);

}  // namespace mirabex::ui::linux_port
