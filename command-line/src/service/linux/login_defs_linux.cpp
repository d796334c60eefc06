// Reads /etc/login.defs for the service: a small regular file that, as every link and folder on
// the way to it, no one but root could have put there or changed, since it says whom the
// service serves.
#include "service/login_range.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/place_trust.h"
#include "mirabex/os/chase.h"
#include "mirabex/os/file_io.h"

namespace mirabex::cli {

namespace {

// Real ones are a few kilobytes.
constexpr std::size_t kLoginDefsLimit = 256 * 1024;

}  // namespace

LoginUidRange read_login_uid_range(const std::string& path, std::string* refused) {
    auto place = os::chase(path, {os::CHASE_TRUSTED, 0});
    if (!place) {
        // A file that is not there, or cannot be read, leaves the defaults as it always did.
        if (place.error().kind == os::ChaseError::Kind::Untrusted && refused != nullptr) {
            *refused = hal::linux_backend::place_fault_text(place.error().at, place.error().other);
        }
        return {};
    }
    auto text = os::read_regular(place->entry.get(), kLoginDefsLimit);
    return login_uid_range(text ? *text : std::string());
}

}  // namespace mirabex::cli
