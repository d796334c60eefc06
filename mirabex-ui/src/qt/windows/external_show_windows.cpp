// WM_SHOWWINDOW with lParam 0 is what a ShowWindow call sends. Qt marks a window visible before
// it calls ShowWindow itself, so a show that reaches a window Qt holds hidden came from outside.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWindow>

#include <utility>

#include "qt/external_show.h"

namespace mirabex::ui::qt {

struct ExternalShowWatch::State final : QAbstractNativeEventFilter {
    QPointer<QWindow> window;
    std::function<void()> shown;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG" || window.isNull()) return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_SHOWWINDOW || msg->wParam != TRUE || msg->lParam != 0) return false;
        if (window->isVisible() || reinterpret_cast<HWND>(window->winId()) != msg->hwnd) return false;
        // Not from inside the window procedure: the handler shows the window through Qt.
        QMetaObject::invokeMethod(window.data(), shown, Qt::QueuedConnection);
        return false;
    }
};

ExternalShowWatch::ExternalShowWatch(QWindow* window, std::function<void()> shown) : state_(std::make_unique<State>()) {
    state_->window = window;
    state_->shown = std::move(shown);
    QCoreApplication::instance()->installNativeEventFilter(state_.get());
}

ExternalShowWatch::~ExternalShowWatch() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeNativeEventFilter(state_.get());
}

}  // namespace mirabex::ui::qt
