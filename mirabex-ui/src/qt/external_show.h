// A window shown from outside the toolkit. On Windows a later start of the program shows the
// running instance's window itself (FindWindow, ShowWindow, SetForegroundWindow), behind Qt's
// back, and Qt would go on taking the window for hidden: it would neither draw it again nor
// hide it when asked. The watch tells when that happens, so that the window is shown through
// Qt as well. Elsewhere the activation comes as a request to the program and this does nothing.
#pragma once

#include <functional>
#include <memory>

class QWindow;

namespace mirabex::ui::qt {

class ExternalShowWatch {
public:
    // `shown` runs on the interface thread, from the event loop, after the window was shown
    // from outside while Qt held it hidden.
    ExternalShowWatch(QWindow* window, std::function<void()> shown);
    ~ExternalShowWatch();
    ExternalShowWatch(const ExternalShowWatch&) = delete;
    ExternalShowWatch& operator=(const ExternalShowWatch&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace mirabex::ui::qt
