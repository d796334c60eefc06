// A windowed program on Windows has no console signal to catch: logging off or shutting down
// reaches it as window messages, and the system releases the mutex and the icon with the
// process.
#include "qt/termination_requests.h"

namespace mirabex::ui::qt {

void quit_on_termination_requests(std::function<void()>) {}

}  // namespace mirabex::ui::qt
