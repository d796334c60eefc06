// The main window on screen: the QML engine, the contract object and the globals of the
// window's root, and the native window once the interface has been loaded.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "mirabex/hal/result.h"
#include "qt/main_window.h"
#include "qt/ui_globals_qt.h"

class QIcon;
class QQmlEngine;
class QQmlApplicationEngine;
#include <QQuickWindow>

namespace mirabex::ui {
class UiTexts;
}

namespace mirabex::ui::qt {

// The globals block of one QML engine: what the `Mirabex.Globals` singletons return there.
class ShellGlobals final : public QObject {
    Q_OBJECT
public:
    explicit ShellGlobals(QObject* parent = nullptr);
    // The block of this engine, created on first use.
    static ShellGlobals* of(QQmlEngine* engine);

    MainWindow* main_window() const { return main_window_; }
    UiTextsGlobal* texts() const { return texts_; }
    BacklightState* backlight() const { return backlight_; }
    StylePalette* palette() const { return palette_; }

private:
    MainWindow* main_window_;
    UiTextsGlobal* texts_;
    BacklightState* backlight_;
    StylePalette* palette_;
};

// Registers `Mirabex.Globals` and the interface style; once per process, before any
// QML is loaded.
void register_interface_types();

// The main file of the interface, in the resources of the `Mirabex.Interface` module (which
// also holds the theme singleton, `UiTheme`, and the pictures).
inline constexpr const char* kInterfaceMainUrl = "qrc:/qt/qml/Mirabex/Interface/Main.qml";

// The program's picture, 512 x 512 with an alpha channel.
inline constexpr const char* kProgramPicture = ":/qt/qml/Mirabex/Interface/images/mirabex.png";

// The window and tray icon: the one picture, which Qt scales down to each size asked for.
QIcon program_icon();

// Writes the texts that start-up copies once: the 57 globals, the window's text properties
// and the twelve navigation entries.
void fill_shell_texts(ShellGlobals& globals, const UiTexts& texts);

class ShellWindow final {
public:
    ~ShellWindow();
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    // Loads the interface and makes its native window, hidden, with every property at its start
    // value. Fails with the engine's messages when the interface cannot be loaded, or when the
    // platform gives no native window.
    static Result<std::unique_ptr<ShellWindow>, QString> create();

    MainWindow& contract() const { return *globals_->main_window(); }
    ShellGlobals& globals() const { return *globals_; }
    QQuickWindow* window() const { return window_; }
    QQmlApplicationEngine& engine() const { return *engine_; }

    // The close request from the window frame. Without a handler the window simply closes.
    void on_close_requested(std::function<void()> handler);

    // Shows the window and runs the event loop; hides the window when the loop returns.
    int run();

private:
    ShellWindow() = default;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    ShellGlobals* globals_ = nullptr;
    QPointer<QQuickWindow> window_;
    QObject* close_filter_ = nullptr;
};

}  // namespace mirabex::ui::qt
