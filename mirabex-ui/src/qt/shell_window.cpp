#include "qt/shell_window.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

#include <mutex>

#include "qt/accessible_buttons.h"
#include "qt/keyboard_layout_qt.h"
#include "texts/ui_texts.h"
#include "window/shell_texts.h"
#include "window/ui_records.h"

// Generated with the `Mirabex.Widgets` module, which is a static library: the linker keeps its
// type registration (the widgets' C++ types) only when the program refers to it.
void qml_register_types_Mirabex_Widgets();

namespace mirabex::ui::qt {
namespace {

constexpr const char* kGlobalsModule = "Mirabex.Globals";
constexpr const char* kEngineGlobalsProperty = "_mirabex_shell_globals";

// The close request goes to the handler and the window stays; hiding or quitting is the
// handler's decision.
class CloseFilter final : public QObject {
public:
    CloseFilter(QObject* parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && handler_) {
            event->ignore();
            handler_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

// The interface is drawn in two Windows fonts, asked for by name. Where they are missing the
// nearest fonts that the build installs stand in, so that texts take about the same room on
// every system: Open Sans has Segoe UI's open, humanist shapes and nearly its line height, and
// Anonymous Pro has Consolas's advance (0.55 em), so a value is cut or wrapped where it would be
// on Windows (its line is shorter: 1.0 em against 1.17). Both hold every character of the texts (the
// accents, "—", "…", "«", "»", "·", "°", "≥"): a glyph that the font lacks would come from a
// fallback font with a line of another height. The default font of the texts that name no
// family is Segoe UI too, as it is on Windows.
void use_interface_fonts() {
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Open Sans"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Consolas"), {QStringLiteral("Anonymous Pro")});
    QFont font = QGuiApplication::font();
    font.setFamily(QStringLiteral("Segoe UI"));
    QGuiApplication::setFont(font);
}

template <typename T>
QObject* engine_singleton(QQmlEngine* engine, T* (ShellGlobals::*member)() const) {
    QObject* object = (ShellGlobals::of(engine)->*member)();
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

}  // namespace

ShellGlobals::ShellGlobals(QObject* parent)
    : QObject(parent),
      main_window_(new MainWindow(this)),
      texts_(new UiTextsGlobal(this)),
      backlight_(new BacklightState(this)),
      palette_(new StylePalette(this)) {}

ShellGlobals* ShellGlobals::of(QQmlEngine* engine) {
    auto* globals = qobject_cast<ShellGlobals*>(engine->property(kEngineGlobalsProperty).value<QObject*>());
    if (globals == nullptr) {
        globals = new ShellGlobals(engine);
        engine->setProperty(kEngineGlobalsProperty, QVariant::fromValue(static_cast<QObject*>(globals)));
    }
    return globals;
}

void register_interface_types() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Refers to it without calling it: the module registers itself when it is imported.
        [[maybe_unused]] void (*volatile widgets_registration)() = &qml_register_types_Mirabex_Widgets;
        use_interface_fonts();
        install_accessible_buttons();
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        qmlRegisterSingletonType<MainWindow>(kGlobalsModule, 1, 0, "MainWindow", [](QQmlEngine* e, QJSEngine*) {
            return engine_singleton(e, &ShellGlobals::main_window);
        });
        qmlRegisterSingletonType<UiTextsGlobal>(kGlobalsModule, 1, 0, "UiTextsGlobal", [](QQmlEngine* e, QJSEngine*) {
            return engine_singleton(e, &ShellGlobals::texts);
        });
        qmlRegisterSingletonType<BacklightState>(kGlobalsModule, 1, 0, "BacklightState",
                                                 [](QQmlEngine* e, QJSEngine*) {
                                                     return engine_singleton(e, &ShellGlobals::backlight);
                                                 });
        qmlRegisterSingletonType<StylePalette>(kGlobalsModule, 1, 0, "StylePalette", [](QQmlEngine* e, QJSEngine*) {
            return engine_singleton(e, &ShellGlobals::palette);
        });
        qmlRegisterSingletonType<KeyboardLayout>(kGlobalsModule, 1, 0, "KeyboardLayout",
                                                 [](QQmlEngine*, QJSEngine*) { return new KeyboardLayout(); });
        qmlRegisterUncreatableType<RecordListModelBase>(kGlobalsModule, 1, 0, "RecordListModel",
                                                        QStringLiteral("published by the application core"));
    });
}

QIcon program_icon() { return QIcon(QString::fromLatin1(kProgramPicture)); }

void fill_shell_texts(ShellGlobals& globals, const UiTexts& texts) {
    globals.texts()->fill(texts);
    for (const TextBinding& binding : main_window_text_bindings()) {
        const std::string name(binding.property);
        globals.main_window()->setProperty(name.c_str(), QString::fromStdString(std::string(texts[binding.entry])));
    }
    globals.main_window()->set_nav_items(make_nav_items(texts));
}

ShellWindow::~ShellWindow() {
    // The QML tree goes before the objects its bindings read.
    engine_.reset();
}

Result<std::unique_ptr<ShellWindow>, QString> ShellWindow::create() {
    register_interface_types();
    std::unique_ptr<ShellWindow> shell(new ShellWindow());
    shell->engine_ = std::make_unique<QQmlApplicationEngine>();
    shell->engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    shell->globals_ = ShellGlobals::of(shell->engine_.get());

    // Collects the messages of the load only: the list is gone once create() returns, and the
    // engine warns again later (from pages built at run time).
    QStringList errors;
    const QMetaObject::Connection collecting =
        QObject::connect(shell->engine_.get(), &QQmlApplicationEngine::warnings, shell->engine_.get(),
                         [&errors](const QList<QQmlError>& warnings) {
                             for (const QQmlError& w : warnings) errors << w.toString();
                         });
    shell->engine_->load(QUrl(QString::fromLatin1(kInterfaceMainUrl)));
    QObject::disconnect(collecting);
    const QList<QObject*> roots = shell->engine_->rootObjects();
    QQuickWindow* window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (window == nullptr) {
        QString message = QStringLiteral("impossible de charger l'interface");
        if (!errors.isEmpty()) message += QStringLiteral(" : ") + errors.join(QStringLiteral("; "));
        return fail(message);
    }
    shell->window_ = window;
    window->setIcon(program_icon());
    // The native window is made now, shown or not: a start in the background never shows it,
    // and on Windows a later start finds the running instance by this top-level window and
    // its title, so it has to exist before it is ever shown.
    window->create();
    if (window->handle() == nullptr) return fail(QStringLiteral("impossible de créer la fenêtre native"));
    // The page area's size is the layout's, mirrored into the contract where pages read it.
    if (auto* area = window->findChild<QQuickItem*>(QStringLiteral("page_area"))) {
        MainWindow* contract = shell->globals_->main_window();
        const auto follow = [contract, area] { contract->set_page_area(area->width(), area->height()); };
        QObject::connect(area, &QQuickItem::widthChanged, contract, follow);
        QObject::connect(area, &QQuickItem::heightChanged, contract, follow);
        follow();
    }
    return shell;
}

void ShellWindow::on_close_requested(std::function<void()> handler) {
    if (window_ == nullptr) return;
    delete close_filter_;
    close_filter_ = nullptr;
    if (!handler) return;
    close_filter_ = new CloseFilter(window_, std::move(handler));
    window_->installEventFilter(close_filter_);
}

int ShellWindow::run() {
    if (window_ != nullptr) window_->show();
    const int code = QCoreApplication::exec();
    if (window_ != nullptr) window_->hide();
    return code;
}

}  // namespace mirabex::ui::qt
