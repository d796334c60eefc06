// Whole files on descriptors: one write-all, one bounded read of a regular file, one atomic
// replace, the names of an open folder. Failures are the errno that stopped them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirabex/hal/result.h"
#include "mirabex/os/ownership.h"
#include "mirabex/os/unique_fd.h"

namespace mirabex::os {

// Writes every byte, through short writes and interruptions: 0, or the errno that stopped it
// (EIO for a write that took nothing). On a descriptor in non-blocking mode it waits for room
// as a blocking write would, but for `timeout` at most in all (ETIMEDOUT), when there is one.
int write_all(int fd, std::string_view bytes, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Whether a link in a name's place is followed, or refused with ELOOP.
enum class LastLink : std::uint8_t { Follow, Refuse };

// The whole content of the regular file `name` in the open folder `folder` (AT_FDCWD with a
// whole path). The type is looked at before anything is opened for reading, so a fifo never
// blocks the caller and a device is never opened (some act on being opened): EISDIR for a
// folder, EINVAL for anything else that is not a regular file. More than `limit` bytes is
// EFBIG; the size a file reports is not trusted (sysfs says 4096 whatever it holds).
Result<std::string, int> read_regular_at(int folder, const std::string& name, std::size_t limit,
                                         LastLink link = LastLink::Follow);
// The same for the file that `place` (an O_PATH descriptor, or any other) stands for.
Result<std::string, int> read_regular(int place, std::size_t limit);

// The umask the kernel applies to the calling thread's new files, read from /proc (Linux 4.7
// and later): umask() tells it only by setting another, for every thread, until it is set back.
// Where it cannot be read, 077: nothing for group and others, whose access is what a umask
// guards, and the owner's bits as the caller chose them, which the owner may change anyway.
mode_t current_umask();

// Writes `bytes` whole into a new file beside `name` in `folder` (made exclusively, never
// through a link), flushed to the disk, then renamed over `name`: a crash or a full disk leaves
// the old file or the new one, never a part of either. The rename replaces whatever holds the
// name by then, a link included, and follows nothing. The new file is the caller's alone (0600
// at most, less the umask) until its bytes are written, and gets its final mode only then,
// before the rename: a descriptor keeps what it was opened for whatever the mode says later.
// The mode rule: the new file gets `fresh_mode` less the umask where the name is free or holds
// a link. A regular file that is the caller's alone by the ownership rule (of one name, the
// caller's own, and in a folder where no one else could have made that name: placed_by_other,
// which in a sticky folder others may write counts on what the kernel lets them link,
// `hard_links`, read as a privileged walk reads it when not given) lends its permission bits.
// Whatever else holds the name lends nothing, and narrows: the new file gets only the bits that
// both it and the fresh mode give, so that a private file written again stays private however
// its name came to be where it is. Over any of them the new file never has the write bits of
// group and others, nor a set-user-id, set-group-id or sticky bit: whoever placed a name never
// makes what is written there more open than the caller would. 0, or the errno (the temporary
// file is then removed).
int replace_at(int folder, const std::string& name, std::string_view bytes, mode_t fresh_mode,
               std::optional<HardLinks> hard_links = std::nullopt);

// Opens, with `flags`, the very file that `place` (an O_PATH descriptor) stands for: its name is
// not looked up again, so nothing put in its place since is opened instead. Needs /proc, as the
// kernel offers no other way to turn such a descriptor into one that reads or writes.
UniqueFd reopen(int place, int flags);

// The names in the open folder `folder` (an O_PATH descriptor will do), "." and ".." left out.
Result<std::vector<std::string>, int> folder_names(int folder);

}  // namespace mirabex::os
