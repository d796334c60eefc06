// On Linux a later start asks the running instance over its socket, and the core shows the
// window through the toolkit: nothing shows it from outside.
#include "qt/external_show.h"

namespace mirabex::ui::qt {

struct ExternalShowWatch::State {};

ExternalShowWatch::ExternalShowWatch(QWindow*, std::function<void()>) {}
ExternalShowWatch::~ExternalShowWatch() = default;

}  // namespace mirabex::ui::qt
