// Whether a Linux windowing system answers: an X display, or a Wayland compositor's socket.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace mirabex::ui::qt {

// A connection to the X server of `display` (":0", "host:1.0" ...), closed when the last copy
// goes; empty when the server does not accept this process, its authorisation included, as
// the toolkit's own connection would need.
std::shared_ptr<void> connect_x_display(const std::string& display);

// True when a compositor listens on the Wayland socket at `socket`.
bool wayland_compositor_answers(const std::filesystem::path& socket);

}  // namespace mirabex::ui::qt
