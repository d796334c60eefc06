// Where the window wraps a text, a hyphenated word ("arrière-plan", "--background", a memory
// part number) stays whole: on every page of the real program on both replayed machines, in
// both languages, at the window's smallest and usual sizes, as the text items themselves laid
// their lines out; then for each such text at every width, pixel by pixel. Display only.
#include <QtQuick/private/qquicktext_p.h>
#include <QtQuick/private/qquicktext_p_p.h>

#include <QAccessible>
#include <QFontMetricsF>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/startup/startup.h"
#include "qt/application_adapter.h"
#include "qt/clipboard_adapter.h"
#include "qt/scheduler_adapter.h"
#include "qt/shell_window.h"
#include "replay/replay_machine.h"
#include "support/bounds.h"
#include "support/own_user.h"
#include "support/settle.h"

using namespace mirabex::ui;
using mirabex::ui::testing::OwnUserTest;
using mirabex::ui::testing::settle_windows;

namespace {

bool is_hyphen(QChar c) { return c == QLatin1Char('-') || c == QChar(0x2010); }

// A space a line may break at (the no-break ones keep a number with its unit).
bool is_breaking_space(QChar c) { return c.isSpace() && c != QChar(0x00A0) && c != QChar(0x202F) && c != QChar(0x2007); }

// A hyphen with more of the word after it: where the layout could otherwise end a line.
bool holds_hyphenated_word(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (is_hyphen(text[i]) && !is_breaking_space(text[i + 1])) return true;
    }
    return false;
}

// What a wrapped text item shows, line by line, as its own layout made the lines; and the
// first line that starts inside a word right after a hyphen, the word having begun further
// along the line before (a word wider than its line may break anywhere), or "".
struct Lines {
    QString shown;
    std::vector<int> starts;
    std::vector<double> widths;

    std::string first_cut_word() const {
        for (std::size_t i = 1; i < starts.size(); ++i) {
            const int start = starts[i];
            if (start <= 0 || start >= shown.size() || !is_hyphen(shown[start - 1]) || is_breaking_space(shown[start])) {
                continue;
            }
            int word = start - 1;
            while (word > 0 && !is_breaking_space(shown[word - 1])) --word;
            if (word > starts[i - 1]) {
                return "a line ends with \"" + shown.mid(word, start - word).toStdString() + "\" and the next starts with \"" +
                       shown.mid(start, 12).toStdString() + "\"";
            }
        }
        return {};
    }
};

Lines lines_of(QQuickItem* item) {
    QQuickTextPrivate* text = QQuickTextPrivate::get(qobject_cast<QQuickText*>(item));
    Lines lines{text->layout.text(), {}, {}};
    for (int i = 0; i < text->layout.lineCount(); ++i) {
        lines.starts.push_back(text->layout.lineAt(i).textStart());
        lines.widths.push_back(text->layout.lineAt(i).width());
    }
    return lines;
}

void wrapped_texts(QQuickItem* item, std::vector<QQuickItem*>& found) {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickText") && item->property("wrapMode").toInt() != 0 && item->width() > 0) {
        found.push_back(item);
    }
    for (QQuickItem* child : item->childItems()) wrapped_texts(child, found);
}

// A wrapped text met on a page, to be tried again at every width.
struct Met {
    QString given;
    QFont font;
    bool keeps_units = false;
    double width = 0;
    std::string where;
};

class WrappedTextsTest : public OwnUserTest {
protected:
    // The real program on a replayed machine; `visit` runs once its loop does, then it quits.
    void run_on(const char* machine, bool english, const std::function<void(qt::ShellWindow&)>& visit) {
        qt::ApplicationAdapter application;
        qt::SchedulerAdapter scheduler;
        auto data = replay::load_replay_folder(std::filesystem::path(MIRABEX_MACHINES_DIR) / machine);
        ASSERT_TRUE(data.ok()) << data.error();
        StartupPorts ports = native_startup_ports(application, scheduler, std::make_shared<qt::ClipboardAdapter>());
        ports.machine = replay::replay_machine_access(std::move(data).value(), std::make_shared<replay::ReplayClock>(1.0));
        application.on_window_created([&](qt::ShellWindow& shell) {
            application.post([&] {
                visit(shell);
                application.quit();
            });
        });
        ::testing::internal::CaptureStderr();  // no notification area offscreen
        const std::vector<std::string> arguments{"mirabex-ui", "--lang", english ? "en" : "fr", "--profiles",
                                                 MIRABEX_PROFILES_DIR};
        EXPECT_EQ(run_mirabex_ui(arguments, std::move(ports)), 0);
        ::testing::internal::GetCapturedStderr();
    }

    // Every page at both sizes: each wrapped text is one that keeps its words, and none of its
    // lines cuts a word at a hyphen. Those that hold a hyphenated word go into `met`, once for
    // each text and font, with the widest they were shown at.
    static void visit_every_page(qt::ShellWindow& shell, const std::string& run, std::map<std::string, Met>& met) {
        shell.contract().setProperty("notice_acknowledged", true);
        for (const QSize size : {QSize(860, 560), QSize(1120, 720)}) {
            shell.window()->resize(size);
            for (int page = 0; page < 12; ++page) {
                shell.contract().setProperty("page_index", page);
                shell.contract().page_selected(page);
                settle_windows();
                const std::string view = run + ", " + std::to_string(size.width()) + " x " +
                                         std::to_string(size.height()) + ", page " + std::to_string(page);
                std::vector<QQuickItem*> texts;
                wrapped_texts(shell.window()->contentItem(), texts);
                for (QQuickItem* text : texts) {
                    const std::string where = view + ", " + text->objectName().toStdString();
                    const QVariant given = text->property("given");
                    EXPECT_TRUE(given.isValid()) << where << ": a wrapped text that is not a WrappedText";
                    EXPECT_EQ(lines_of(text).first_cut_word(), "") << where;
                    if (!given.isValid() || !holds_hyphenated_word(given.toString())) continue;
                    Met sample{given.toString(), text->property("font").value<QFont>(),
                               text->property("keeps_units").toBool(), text->width(), where};
                    const std::string key = sample.given.toStdString() + "|" + sample.font.toString().toStdString() +
                                            (sample.keeps_units ? "|units" : "");
                    Met& kept = met.try_emplace(key, sample).first->second;
                    kept.width = std::max(kept.width, sample.width);
                }
            }
        }
    }
};

TEST_F(WrappedTextsTest, HyphenatedWordsStayWholeWhereverTheWindowWraps) {
    std::map<std::string, Met> met;
    for (const char* machine : {"thinkpad-x1-nano", "desktop-optiplex"}) {
        for (const bool english : {false, true}) {
            const std::string run = std::string(machine) + (english ? ", English" : ", French");
            run_on(machine, english, [&](qt::ShellWindow& shell) { visit_every_page(shell, run, met); });
        }
    }
    // Among them the two that were cut: the Settings page's note and a memory part number.
    const auto met_one_with = [&met](const char* part) {
        return std::any_of(met.begin(), met.end(), [part](const auto& m) { return m.second.given.contains(QString::fromUtf8(part)); });
    };
    EXPECT_TRUE(met_one_with("s'active avec --background."));
    EXPECT_TRUE(met_one_with("HMA82GU6DJR8N-XN"));

    // Each of them at every width, from the widest word up to the widest it was shown at, in a
    // text of the window's own kind with the same font.
    auto created = qt::ShellWindow::create();
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    std::unique_ptr<qt::ShellWindow> shell = std::move(created).value();
    shell->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell->window(), mirabex::ui::testing::kBoundMs));
    QQmlComponent component(&shell->engine());
    component.setData("import QtQuick\nimport Mirabex.Widgets\nWrappedText {}", QUrl(QStringLiteral("qrc:/wrapped_probe.qml")));
    std::unique_ptr<QQuickItem> probe(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(probe, nullptr) << component.errorString().toStdString();
    probe->setParentItem(shell->window()->contentItem());
    probe->setWidth(100);  // as wide as its page says, as on the pages, not as its text
    int widths_tried = 0;
    for (const auto& [key, m] : met) {
        SCOPED_TRACE(m.where);
        probe->setProperty("font", m.font);
        probe->setProperty("keeps_units", m.keeps_units);
        probe->setProperty("given", m.given);
        const QFontMetricsF metrics(m.font);
        double widest_word = 0;
        for (const QString& word : m.given.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            widest_word = std::max(widest_word, metrics.horizontalAdvance(word));
        }
        std::string first_cut;
        for (int width = static_cast<int>(std::ceil(widest_word)) + 1; width <= static_cast<int>(m.width); ++width) {
            probe->setWidth(width);
            // Laid out at once, as the text would be before its next frame.
            QQuickTextPrivate::get(qobject_cast<QQuickText*>(probe.get()))->updateLayout();
            const Lines lines = lines_of(probe.get());
            ASSERT_FALSE(lines.widths.empty());
            ASSERT_EQ(lines.widths.front(), width);
            if (first_cut.empty() && !lines.first_cut_word().empty()) {
                first_cut = lines.first_cut_word() + " at " + std::to_string(width) + " px";
            }
            ++widths_tried;
        }
        EXPECT_EQ(first_cut, "");
        // Display only: what is drawn differs from the text by line breaks in place of spaces
        // (and no-break spaces where numbers keep their units); its accessible name is the text.
        QString drawn = probe->property("text").toString();
        drawn.replace(QChar::LineSeparator, QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
        EXPECT_EQ(drawn, m.given);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(probe.get())->text(QAccessible::Name), m.given);
    }
    EXPECT_GT(widths_tried, 1000);
}

}  // namespace
