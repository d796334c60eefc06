// Display form of HalError.
#include "mirabex/hal/error.h"

namespace mirabex::hal {

std::string hal_error_display(const HalError& error) {
    std::string_view prefix;
    switch (error.kind) {
        case HalErrorKind::Unavailable: prefix = "ressource non disponible : "; break;
        case HalErrorKind::Denied: prefix = "accès refusé : "; break;
        case HalErrorKind::Invalid: prefix = "données invalides : "; break;
    }
    std::string out;
    out.reserve(prefix.size() + error.message.size());
    out.append(prefix).append(error.message);
    return out;
}

}  // namespace mirabex::hal
