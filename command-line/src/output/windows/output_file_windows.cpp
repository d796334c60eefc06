// The report file on Windows: written whole beside the target and moved over it, so that a failed
// write never leaves a truncated file.
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/wide.h"
#include "mirabex/os/file_io.h"
#include "platform.h"

namespace mirabex::cli {

namespace {

using hal::windows_backend::widen;

}  // namespace

Status<std::string> write_file_replacing(const std::string& path, std::string_view bytes) {
    if (const int error = os::replace_file(widen(path), bytes)) return fail(hal::os_error_text(error));
    return Unit{};
}

}  // namespace mirabex::cli
