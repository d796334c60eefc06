// The System page and the information list page inside the real window: what they show from
// the window's properties, how their cards size themselves, and what scrolling reaches.
#include <QAccessible>
#include <QFontMetricsF>
#include <QPointer>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qt/record_list_model.h"
#include "support/shell_fixture.h"
#include "window/ui_records.h"

using namespace mirabex::ui;
using mirabex::ui::testing::ShellTest;

namespace {

// Opens the application's window at chosen sizes, publishes values and rows through its contract
// object, and then measures the items that the System page and the information list page draw from
// them. A test publishes first, lets the window settle, and then finds items by object name and
// compares texts, positions and heights in pixels; without the settling it would read the layout
// from before the change. PageTest holds the shared ways to open, scroll and search, and
// ListPageTest adds the publishing of page sections. Tests that try several sizes or languages
// drop the shell at the end of each round, so the next one opens a fresh window.
DiagnosticRowItem row(std::string label, std::string source, std::string value) {
    return {std::move(label), std::move(source), std::move(value)};
}

// Lookups go through the live window, so an item pointer is good only as long as the page that
// owns it; tests that leave a page hold it in a QPointer.
class PageTest : public ShellTest {
protected:
    // The window is opened first and resized afterwards, so the layout has to settle once more
    // before it is measured.
    void open_at(int width, int height, bool english = false) {
        open(english, false);
        window()->resize(width, height);
        settle();
    }

    void show_page(int page) {
        contract().setProperty("page_index", page);
        settle();
    }

    QQuickItem* system_page() const { return slot_item("system_page_slot"); }
    QQuickItem* list_page() const { return slot_item("info_list_page_slot"); }

    // The Flickable that a page's ScrollView scrolls.
    QQuickItem* flickable(const char* scroll_view) const {
        QQuickItem* view = find(scroll_view);
        // Gives null when the view is not found, which callers can assert on.
        return view == nullptr ? nullptr : view->property("contentItem").value<QQuickItem*>();
    }

    static void scroll_to_end(QQuickItem* flick) {
        // The furthest position is the content's height less the view's: 700 px of content in a
        // 530 px view ends at 170. The lower limit of 0 keeps content shorter than the view at the
        // top.
        flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
        settle();
    }

    // Once `flick` is scrolled to its end: whether the end of `item` is on screen, with nothing
    // of it left below the visible part or beside it.
    static bool end_in_view(QQuickItem* item, QQuickItem* flick) {
        // Mapping into the Flickable itself, not into its moving content, gives the place on
        // screen after scrolling.
        const QRectF box = item->mapRectToItem(flick, QRectF(0, 0, item->width(), item->height()));
        // The top edge is deliberately left out of the test, since an item taller than the view
        // can show its end without showing its start.
        return box.bottom() > 0 && box.bottom() <= flick->height() && box.left() >= 0 && box.right() <= flick->width();
    }

    // Picks out the rows among a parent's direct children by a property that rows have, passing
    // over other items the parent may hold.
    static std::vector<QQuickItem*> children_with(QQuickItem* parent, const char* property) {
        std::vector<QQuickItem*> out;
        for (QQuickItem* child : parent->childItems()) {
            // The test is whether the property exists, not what it holds: a row whose flag is
            // false is still a row.
            if (child->property(property).isValid()) out.push_back(child);
        }
        return out;
    }

    // The bars are looked for among the view's direct children; null means that the view has none
    // in this direction.
    static QQuickItem* scroll_bar(QQuickItem* view, Qt::Orientation orientation) {
        for (QQuickItem* child : view->childItems()) {
            if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == orientation) return child;
        }
        return nullptr;
    }

    static double content_height(QQuickItem* flick) { return flick->property("contentHeight").toDouble(); }

    // Every item of that name below `root`, in tree order.
    static void collect(QQuickItem* root, const char* name, std::vector<QQuickItem*>& found) {
        // Accepts a null root, so a page that is not there yields an empty result instead of a
        // crash.
        if (root == nullptr) return;
        if (root->objectName() == QLatin1String(name)) found.push_back(root);
        // Goes on below a match as well, and appends a parent before its children, so results come
        // in the order of the tree.
        for (QQuickItem* child : root->childItems()) collect(child, name, found);
    }
};

// ---- System page --------------------------------------------------------------------------

TEST_F(PageTest, SystemPageShowsTheIdentityFromTheWindow) {
    open_at(1120, 720);
    contract().setProperty("product_name_value", QStringLiteral("ThinkPad X1 Nano Gen 1"));
    contract().setProperty("manufacturer_value", QStringLiteral("LENOVO"));
    contract().setProperty("manufacturer_source", QStringLiteral("SMBIOS type 1 (System) : Manufacturer"));
    contract().setProperty("machine_profile_value", QStringLiteral("profil exact : ThinkPad X1 Nano Gen 1"));
    // Markup in a value must be shown as typed; the plain text format checked below is what keeps
    // it from being interpreted.
    contract().setProperty("system_extra_text", QStringLiteral("<b>identification impossible</b> : <img src=x>"));
    settle();
    QQuickItem* header = find("system_header");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->property("kicker").toString(), QStringLiteral("MIRABEX"));
    EXPECT_EQ(header->property("title").toString(), QStringLiteral("ThinkPad X1 Nano Gen 1"));
    EXPECT_EQ(header->property("subtitle").toString(), QStringLiteral("Identification et matériel de cette machine"));
    QQuickItem* manufacturer = find("identity_manufacturer");
    EXPECT_EQ(manufacturer->property("label").toString(), QStringLiteral("Fabricant"));
    EXPECT_EQ(manufacturer->property("value").toString(), QStringLiteral("LENOVO"));
    EXPECT_EQ(manufacturer->property("source").toString(), QStringLiteral("SMBIOS type 1 (System) : Manufacturer"));
    // The machine profile has no source property in the contract, so its row shows none.
    EXPECT_EQ(find("identity_profile")->property("source").toString(), QString());
    QQuickItem* extra = find("system_extra_text");
    EXPECT_EQ(extra->property("text").toString(), QStringLiteral("<b>identification impossible</b> : <img src=x>"));
    EXPECT_EQ(extra->property("textFormat").toInt(), 0) << "Text.PlainText";
    // Compares just the first 11 characters, up to and including the space after M0, and leaves
    // the rest of the sentence free.
    EXPECT_EQ(find("system_scope_text")->property("text").toString().left(11), QStringLiteral("Version M0 "));
}

TEST_F(PageTest, SystemPageButtonsRaiseTheirCallbackOncePerClickAndShowTheNewStatus) {
    open_at(1120, 720);
    contract().setProperty("export_profile_label", QStringLiteral("Exporter le profil (JSON)"));
    contract().setProperty("health_report_label", QStringLiteral("Rapport de santé (HTML)"));
    int exports = 0;
    int reports = 0;
    // The handler writes the status back during the click, as the real one would; the count in its
    // text tells the first outcome from the second.
    contract().on_export_profile([&] {
        ++exports;
        contract().setProperty("export_profile_status", QStringLiteral("Profil enregistré : profil-%1.json").arg(exports));
    });
    contract().on_health_report([&] {
        ++reports;
        contract().setProperty("health_report_status", QStringLiteral("Rapport impossible : essai %1").arg(reports));
    });
    // Holding pointers to the counters lets one loop check both buttons against their own
    // callback.
    const struct {
        const char* button;
        const char* status;
        int* count;
        const char* first;
        const char* second;
    } cases[] = {
        {"export_profile_button", "export_profile_status", &exports, "Profil enregistré : profil-1.json",
         "Profil enregistré : profil-2.json"},
        {"health_report_button", "health_report_status", &reports, "Rapport impossible : essai 1",
         "Rapport impossible : essai 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QQuickItem* button = find(c.button);
        ASSERT_NE(button, nullptr);
        // Both sides must be at least 32 px, so that the button is large enough to hit.
        EXPECT_GE(button->width(), 32);
        EXPECT_GE(button->height(), 32);
        EXPECT_EQ(find(c.status)->property("text").toString(), QString());
        click(button);
        // Exactly one, so a click that raised the callback twice would be caught.
        EXPECT_EQ(*c.count, 1);
        EXPECT_EQ(find(c.status)->property("text").toString(), QString::fromUtf8(c.first));
        click(button);
        EXPECT_EQ(*c.count, 2);
        EXPECT_EQ(find(c.status)->property("text").toString(), QString::fromUtf8(c.second));

        // A screen reader finds one push button named by its caption, and pressing it is a click.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(iface->text(QAccessible::Name), button->property("text").toString());
        ASSERT_NE(iface->actionInterface(), nullptr);
        // The press action must be offered once; a duplicate would show up here as 2.
        EXPECT_EQ(iface->actionInterface()->actionNames().count(QAccessibleActionInterface::pressAction()), 1);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
        // The press through the accessibility interface has to reach the same callback as the two
        // mouse clicks before it.
        EXPECT_EQ(*c.count, 3);
    }
    EXPECT_EQ(find("export_profile_button")->property("text").toString(), QStringLiteral("Exporter le profil (JSON)"));

    // The outcome is the window's: it is still shown on the next visit.
    show_page(2);
    // Leaving destroys the System page, so the text read next can come only from the window's
    // property. It says 3 because of the accessible press.
    show_page(0);
    EXPECT_EQ(find("health_report_status")->property("text").toString(), QStringLiteral("Rapport impossible : essai 3"));
}

TEST_F(PageTest, TheIdentityCardShrinksBy16PxPerEmptySource) {
    open_at(1120, 720);
    const char* sources[] = {"manufacturer_source", "mtm_source", "bios_version_source", "bios_date_source"};
    // With no empty source the card is 6 + 4 × 48 + 2 × 32 + 6 = 268 px high; with four it is 6 +
    // 4 × 32 + 2 × 32 + 6 = 204, which is 64 or 4 × 16 less.
    for (int empty = 0; empty <= 4; ++empty) {
        SCOPED_TRACE(empty);
        for (int i = 0; i < 4; ++i) {
            // Sources are emptied from the first row down, and the others are written again, so
            // each round sets the full state and does not lean on the one before.
            contract().setProperty(sources[i], i < empty ? QString() : QStringLiteral("SMBIOS type 1 (System)"));
        }
        settle();
        // Rows 1 to 4 are 48 px with a source and 32 without; rows 5 and 6 never have one.
        EXPECT_EQ(find("identity_card")->height(), 6 + (4 - empty) * 48 + empty * 32 + 2 * 32 + 6);
    }
}

TEST_F(PageTest, HardwareRowsStackInTheirCardAndNoRowsLeaveATwelvePixelCard) {
    open_at(1120, 720);
    QQuickItem* card = find("hardware_card");
    ASSERT_NE(card, nullptr);
    // Without rows just the card's padding is left, 6 px above and 6 below.
    EXPECT_EQ(card->height(), 12);
    // The page is 1120 − 236 = 884 px wide, and the left part takes 420 of it, which leaves 464
    // for this column.
    EXPECT_EQ(find("system_right_column")->width(), 884 - 420);
    EXPECT_EQ(card->width(), 884 - 420);

    contract().set_hardware_rows({row("Processeur", "Win32_Processor", "Intel(R) Core(TM) i7-1180G7"),
                                  row("Disque 1", "", "non disponible sur cette machine"),
                                  row("Carte graphique 1", "Registre du pilote (HardwareInformation)", words(40))});
    settle();
    // The rows are not direct children of the card but of its first child, which stacks them.
    QQuickItem* rows = card->childItems().value(0);
    auto shown = children_with(rows, "has_source");
    ASSERT_EQ(shown.size(), 3U);
    double y = 0;
    for (QQuickItem* r : shown) {
        EXPECT_EQ(r->x(), 18);
        // An inset of 18 px on either side makes the 36.
        EXPECT_EQ(r->width(), card->width() - 36);
        // Each row must start exactly where the one before ended, so the running sum also catches
        // gaps and overlaps.
        EXPECT_EQ(r->y(), y);
        y += r->height();
    }
    // After the loop the sum is the height of all rows; the 12 is the padding of the empty card.
    EXPECT_EQ(card->height(), y + 12);

    // Each row: texts stacked from 8 px down, its height their sum plus 20, everything drawn
    // above the divider on its last line. The hidden source keeps its line.
    for (QQuickItem* r : shown) {
        QQuickItem* label = find_in(r, QStringLiteral("detail_label"));
        QQuickItem* value = find_in(r, QStringLiteral("detail_value"));
        QQuickItem* source = find_in(r, QStringLiteral("detail_source"));
        QQuickItem* divider = find_in(r, QStringLiteral("detail_divider"));
        EXPECT_EQ(label->y(), 8);
        EXPECT_EQ(value->y(), 8 + label->height() + 3);
        EXPECT_EQ(source->y(), value->y() + value->height() + 3);
        // The 6 is the two gaps of 3 px between the texts, and the 20 is 8 px above them and 12
        // below. The last text therefore ends 12 px above the row's bottom, clear of the divider.
        EXPECT_EQ(r->height(), label->height() + value->height() + source->height() + 6 + 20);
        EXPECT_EQ(divider->y(), r->height() - 1);
        EXPECT_LE(source->y() + source->height(), divider->y()) << "the last text ends above the divider";
        // The second row was published without a source, so both outcomes are covered.
        EXPECT_EQ(source->isVisible(), r->property("source").toString() != QString());
    }
    // Makes sure that the 40 words really wrap; without that, the comparison of heights below
    // would mean little.
    EXPECT_GT(find_in(shown[2], QStringLiteral("detail_value"))->property("lineCount").toInt(), 1);

    // A narrower window re-wraps the values and the rows grow.
    const double tall = shown[2]->height();
    window()->resize(860, 560);
    settle();
    // The page is now 860 − 236 = 624 px wide, so the value has 624 − 420 − 36 = 168 px instead of
    // 428.
    EXPECT_EQ(shown[2]->width(), 624 - 420 - 36);
    EXPECT_GT(shown[2]->height(), tall);
}

// The content is at least the window's height (and 700 px), and as tall as the columns when
// they need more: the last hardware row and the note card can always be scrolled into view.
TEST_F(PageTest, SystemPageScrollsToItsLastRowAndItsNote) {
    // The two sizes fall on either side of the 700 px minimum: 720 gives a content height of 720,
    // while 560 is raised to 700.
    const struct {
        int width;
        int height;
    } sizes[] = {{1120, 720}, {860, 560}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        open_at(size.width, size.height);
        QQuickItem* flick = flickable("system_scroll");
        ASSERT_NE(flick, nullptr);
        EXPECT_EQ(content_height(flick), std::max(size.height, 700));
        // The content is as wide as the page area, 884 or 624 px, so there is nothing to scroll to
        // sideways.
        EXPECT_EQ(flick->property("contentWidth").toDouble(), size.width - 236);

        std::vector<DiagnosticRowItem> rows;
        for (int i = 0; i < 12; ++i) {
            rows.push_back(row("Barrette " + std::to_string(i + 1), "Win32_PhysicalMemory",
                               "Micron MT53E1G32D2FW-046 WT:B · 16 Go · DDR4 · 3200 MHz (max 4267)"));
        }
        contract().set_hardware_rows(rows);
        // The long text makes the left column grow too, so that both columns compete for the
        // content's height.
        contract().setProperty("system_extra_text", QString::fromStdString(words(120)));
        contract().setProperty("product_name_value", QStringLiteral("ThinkPad X1 Nano Gen 1 (Type 20UN) Intel vPro Edition"));
        settle();
        // Checks that the columns now need more than the minimum, as otherwise reaching the end
        // would prove nothing about the growth.
        EXPECT_GT(content_height(flick), std::max(size.height, 700));
        // Growing content must not move the view, which stays at the top until it is scrolled.
        EXPECT_EQ(flick->property("contentY").toDouble(), 0);
        scroll_to_end(flick);

        QQuickItem* card = find("hardware_card");
        auto shown = children_with(card->childItems().value(0), "has_source");
        ASSERT_EQ(shown.size(), 12U);
        EXPECT_TRUE(end_in_view(shown.back(), flick)) << "last hardware row";
        EXPECT_TRUE(end_in_view(card, flick));
        // The note card, the lowest block of the left column, ends inside the scrollable content.
        QQuickItem* note = find("system_note_card");
        QQuickItem* content = flick->property("contentItem").value<QQuickItem*>();
        // Measured inside the content and thus independent of the scroll position: the note's
        // bottom edge must leave at least 30 px before the content ends.
        EXPECT_LE(note->mapRectToItem(content, QRectF(0, 0, note->width(), note->height())).bottom() + 30,
                  content_height(flick));
        // Closes this window before the next size opens its own.
        shell.reset();
    }
}

TEST_F(PageTest, ANewSystemPageAtEveryVisitStartsAtTheTop) {
    open_at(860, 560);
    std::vector<DiagnosticRowItem> rows(12, row("Disque 1", "Get-PhysicalDisk", "WDC PC SN530 · 512 Go · SSD"));
    contract().set_hardware_rows(rows);
    settle();
    // A QPointer turns null when the page is destroyed, which is what the check after the page
    // change relies on; a plain pointer would dangle.
    QPointer<QQuickItem> first = system_page();
    scroll_to_end(flickable("system_scroll"));
    // Shows that the page really was scrolled; without it the zero at the end would prove nothing.
    EXPECT_GT(flickable("system_scroll")->property("contentY").toDouble(), 0);
    show_page(1);
    EXPECT_TRUE(first.isNull());
    show_page(0);
    ASSERT_NE(system_page(), nullptr);
    EXPECT_EQ(flickable("system_scroll")->property("contentY").toDouble(), 0);
}

// Where a hardware value wraps, a number stays on the line of its unit and a "·" separator
// never starts a line, at any width the value may get; the window's rows keep the texts as
// the core wrote them.
TEST_F(PageTest, HardwareValuesNeverBreakBetweenANumberAndItsUnit) {
    open_at(860, 560);
    const std::vector<DiagnosticRowItem> rows = {
        row("Mémoire", "Win32_PhysicalMemory", "16 Go · 2 barrette(s) · DDR4 3200 MHz"),
        row("Disques", "Get-PhysicalDisk", "SAMSUNG MZVLB512HBJQ-000L7 · 512 Go · SSD · NVMe, WDC WD20 · 2.0 To · HDD"),
        row("Graphique", "Win32_VideoController", "Intel(R) Iris(R) Xe Graphics · 8 Go"),
        row("Batterie", "Win32_Battery", "48.0 Wh sur 57.0 Wh (84 %) · 45.5 °C"),
    };
    contract().set_hardware_rows(rows);
    settle();
    std::vector<QQuickItem*> values;
    collect(system_page(), "detail_value", values);
    // One value item for each published row, which also lets values[0] stand for the first row
    // further down.
    ASSERT_EQ(values.size(), rows.size());

    // The space between a number and its unit, or before a "·", ordinary or no-break: no line
    // may start right after it, at any width from that of the widest unbreakable group on (a
    // narrower line breaks inside a group, wherever it must).
    static const QRegularExpression joint(
        QStringLiteral("(?<=\\d)[ \u00a0](?=(?:Go|To|MHz|Wh|%|°C)(?![\\p{L}\\p{N}]))|[ \u00a0](?=·)"));
    for (QQuickItem* value : values) {
        const QString shown = value->property("text").toString();
        SCOPED_TRACE(shown.toStdString());
        const QFont font = value->property("font").value<QFont>();
        const QFontMetricsF metrics(font);
        qreal widest = 0;
        // Splits at ordinary spaces only, so a number joined to its unit by a no-break space is
        // measured as one group.
        for (const QString& group : shown.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            widest = std::max(widest, metrics.horizontalAdvance(group));
        }
        int lines_seen = 0;
        std::string first_bad_break;
        // Starts just above the widest group: if that is 100.4 px wide, the widths tried are 102,
        // 105, 108 and so on up to 400.
        for (int width = static_cast<int>(std::ceil(widest)) + 1; width <= 400; width += 3) {
            QTextLayout layout(shown, font);
            QTextOption option;
            // This mode breaks at word boundaries where it can and inside a word where it cannot,
            // which is why narrower widths are not tried.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            std::vector<int> starts;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // A line's width must be set before the next line is created, because it decides
                // how much text is left for that one. Creation returns an invalid line once the
                // text is used up.
                line.setLineWidth(width);
                starts.push_back(line.textStart());
            }
            layout.endLayout();
            lines_seen = std::max(lines_seen, static_cast<int>(starts.size()));
            for (auto match = joint.globalMatch(shown); match.hasNext();) {
                // The pattern consumes just the space, so the end of the match is the index of the
                // character after it. In "16 Go" the space is at 2 and the match ends at 3, the G;
                // a line starting at 3 has split the number from its unit.
                const int after = match.next().capturedEnd();
                // Keeps the first bad break only, so that a failure names one width instead of a
                // long list.
                if (first_bad_break.empty() && std::count(starts.begin(), starts.end(), after) > 0) {
                    first_bad_break = "a line starts with '" + shown.mid(after, 3).toStdString() + "' at " +
                                      std::to_string(width) + " px";
                }
            }
        }
        EXPECT_EQ(first_bad_break, "");
        // Guards against a test that passes because nothing wrapped: some width must have needed
        // three lines or more.
        EXPECT_GE(lines_seen, 3) << "narrow widths must make the value wrap";
    }

    // Display only: the rows of the window still hold the ordinary spaces.
    const auto* model = qobject_cast<qt::RecordListModelBase*>(contract().property("hardware_rows").value<QAbstractItemModel*>());
    ASSERT_NE(model, nullptr);
    for (int i = 0; i < model->count(); ++i) {
        EXPECT_EQ(model->get(i).value(QStringLiteral("value")).toString(),
                  QString::fromStdString(rows[static_cast<std::size_t>(i)].value));
    }
    // A screen reader must also get the text as it was published in the first row.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(values[0])->text(QAccessible::Name), QStringLiteral("16 Go · 2 barrette(s) · DDR4 3200 MHz"));
}

// ---- Information list page ----------------------------------------------------------------

class ListPageTest : public PageTest {
protected:
    // Builds one section for each of the 12 pages and fills in those given, leaving the rest
    // empty. Indexes must lie between 0 and 11, since the access is not checked. Publishing
    // replaces the whole list, so sections from an earlier call do not survive.
    void publish_sections(const std::vector<std::pair<int, PageSection>>& filled) {
        std::vector<PageSection> sections(12);
        for (const auto& [index, section] : filled) sections[static_cast<std::size_t>(index)] = section;
        contract().set_page_sections(sections);
        settle();
    }

    // Makes numbered rows whose value is their index. Leaving out the sources makes the rows 32 px
    // high instead of 48, which the height checks use.
    static PageSection section_of(int rows, std::string note = {}, bool sources = true) {
        PageSection section{std::move(note), {}};
        for (int i = 0; i < rows; ++i) {
            section.rows.push_back(row("Ligne " + std::to_string(i), sources ? "Win32_BIOS" : "", std::to_string(i)));
        }
        return section;
    }

    std::vector<QQuickItem*> rows_shown() const {
        QQuickItem* card = find("info_list_card");
        // The list page's rows are recognised by another property than those of the System page. A
        // missing card gives an empty list, so the caller's check of the count fails instead of
        // the lookup crashing.
        return card == nullptr ? std::vector<QQuickItem*>{} : children_with(card->childItems().value(0), "has_note");
    }
};

TEST_F(ListPageTest, TheTitleIsTheNavigationLabelOfTheSelectedPage) {
    const struct {
        bool english;
        int page;
        const char* title;
    } cases[] = {{false, 1, "BIOS"}, {false, 7, "Profils"},  {false, 8, "Stabilité"},
                 {true, 1, "BIOS"},  {true, 7, "Profiles"}, {true, 8, "Stability"}};
    // The language is chosen when the window opens, so each case needs a window of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        open_at(1120, 720, c.english);
        show_page(c.page);
        QQuickItem* header = find("info_list_header");
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->property("title").toString(), QString::fromUtf8(c.title));
        EXPECT_EQ(header->property("kicker").toString(), QStringLiteral("Mirabex"));
        EXPECT_EQ(header->property("subtitle").toString(),
                  c.english ? QStringLiteral("Values read from this machine, read-only")
                            : QStringLiteral("Valeurs lues sur cette machine, en lecture seule"));
        shell.reset();
    }

    // The title follows a republished list; a missing row gives an empty title.
    open_at(1120, 720);
    show_page(7);
    // A page's title is the label at its own index in the navigation list, so entry 7 is the one
    // to change while page 7 is shown.
    auto items = make_nav_items(UiTexts::french());
    items[7].label = "Profils machine";
    contract().set_nav_items(items);
    settle();
    EXPECT_EQ(find("info_list_header")->property("title").toString(), QStringLiteral("Profils machine"));
    // Leaves entries 0 to 4 while the selected page is still 7, so the title has no entry to read;
    // it must become empty and not keep the old label.
    items.resize(5);
    contract().set_nav_items(items);
    settle();
    EXPECT_EQ(find("info_list_header")->property("title").toString(), QString());
}

TEST_F(ListPageTest, OneInstanceFollowsTheSectionOfEachPage) {
    open_at(1120, 720);
    publish_sections({{1, section_of(3, "Mise à jour disponible : 1.57 (N2TET79W), 2023-05-26.")},
                      {7, section_of(2, "", false)},
                      {8, section_of(0)}});
    show_page(1);
    QPointer<QQuickItem> page = list_page();
    ASSERT_FALSE(page.isNull());
    // The card and the note are looked up once and read again after each page change, which is
    // sound only because the page object stays the same, as checked below.
    QQuickItem* card = find("info_list_card");
    QQuickItem* note = find("info_list_note");
    EXPECT_EQ(rows_shown().size(), 3U);
    // Three rows with sources give 6 + 144 + 6 = 156 px.
    EXPECT_EQ(card->height(), 6 + 3 * 48 + 6);
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("Mise à jour disponible : 1.57 (N2TET79W), 2023-05-26."));
    EXPECT_EQ(note->property("color").value<QColor>(), QColor("#9a8d8a"));
    EXPECT_EQ(note->y(), card->y() + card->height() + 16);

    show_page(7);
    // Comparing with the first pointer shows that the page was reused for the new section and not
    // built anew.
    EXPECT_EQ(list_page(), page.data());
    EXPECT_EQ(rows_shown().size(), 2U);
    // Without sources the two rows give 6 + 64 + 6 = 76 px.
    EXPECT_EQ(card->height(), 6 + 2 * 32 + 6);
    EXPECT_EQ(note->property("text").toString(), QString());

    // An empty section, and a page index with no section at all: an empty framed box 12 high.
    show_page(8);
    EXPECT_EQ(rows_shown().size(), 0U);
    EXPECT_EQ(card->height(), 12);
    // The selected page stays 8 while the list of sections is now empty, so the index points past
    // its end.
    contract().set_page_sections({});
    settle();
    EXPECT_EQ(list_page(), page.data());
    EXPECT_EQ(card->height(), 12);
    // The page area is 30 px lower than the window, 720 − 30 = 690. The estimate for no rows is
    // 260, so the view's own height decides.
    EXPECT_EQ(content_height(flickable("info_list_scroll")), std::max(690.0, 260.0));
}

TEST_F(ListPageTest, RowsSpanTheCardLessTheirInsetsAndStackByHeight) {
    open_at(1120, 720);
    PageSection mixed{"", {row("Version BIOS", "SMBIOS type 0 (BIOS) : Version", "N2TET65W"),
                           row("Date BIOS", "", "07/06/2021"), row("Dernière version publiée", "Catalogue local", "1.57")}};
    publish_sections({{1, mixed}});
    show_page(1);
    // Goes narrower and then wider than the start, so the rows have to follow the width both ways.
    for (int width : {1120, 860, 1400}) {
        SCOPED_TRACE(width);
        window()->resize(width, 720);
        settle();
        auto shown = rows_shown();
        ASSERT_EQ(shown.size(), 3U);
        const double page_width = width - 236;
        // The first row has a source and is 48 px high; the second has none and adds 32, which
        // puts the third at 80.
        const double expected_y[] = {0, 48, 80};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(shown[i]->x(), 18);
            // The 96 is 60 px between page and card plus an 18 px inset on either side. At a width
            // of 1120 the page has 884 px, the card 824 and the rows 788.
            EXPECT_EQ(shown[i]->width(), page_width - 96);
            EXPECT_EQ(shown[i]->y(), expected_y[i]);
        }
        EXPECT_EQ(find("info_list_card")->width(), page_width - 60);
    }
}

// The scroll range comes from the estimate 260 + 50 per row, or from what the content
// measures when it needs more (a long note), so the note is always reachable.
TEST_F(ListPageTest, ScrollRangeFollowsTheRowsAndALongNoteStaysReachable) {
    // In a 640 px view, 10 rows are estimated at 260 + 500 = 760 and leave 120 to scroll. Seven
    // rows need 610 and none need 260; both fit, so the range is 0 and the bar stays hidden.
    const struct {
        int rows;
        double range;
        bool bar;
    } cases[] = {{10, 120, true}, {7, 0, false}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        open_at(1120, 670);  // a page area 640 high
        publish_sections({{8, section_of(c.rows)}});
        show_page(8);
        QQuickItem* flick = flickable("info_list_scroll");
        // The expected ranges are worked out for this height, so any other would make the checks
        // below meaningless.
        ASSERT_EQ(flick->height(), 640);
        EXPECT_EQ(content_height(flick) - flick->height(), c.range);
        QQuickItem* bar = scroll_bar(find("info_list_scroll"), Qt::Vertical);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->isVisible(), c.bar);
        shell.reset();
    }

    open_at(860, 560);
    publish_sections({{1, section_of(2, words(400))}});
    show_page(1);
    QQuickItem* flick = flickable("info_list_scroll");
    QQuickItem* note = find("info_list_note");
    EXPECT_GT(note->property("lineCount").toInt(), 10);
    // The view is 560 − 30 = 530 px high and the estimate for two rows is 360. Content taller than
    // both must come from the measured note.
    EXPECT_GT(content_height(flick), std::max(530.0, 260.0 + 50 * 2));
    scroll_to_end(flick);
    // The note may be taller than the view, so it is its end that has to be visible.
    EXPECT_TRUE(end_in_view(note, flick));
}

TEST_F(ListPageTest, NeverScrollsSideways) {
    for (int width : {860, 1000, 1600}) {
        SCOPED_TRACE(width);
        open_at(width, 600);
        // Long texts in the note and in all three parts of the row would widen the content if one
        // of them failed to wrap.
        PageSection wide{words(300), {row(words(30), words(30), words(60))}};
        publish_sections({{1, wide}});
        show_page(1);
        QQuickItem* flick = flickable("info_list_scroll");
        EXPECT_EQ(flick->property("contentWidth").toDouble(), width - 236);
        EXPECT_EQ(flick->width(), width - 236);
        // Test mouse events take window coordinates, hence the mapping. At the narrowest width the
        // page is 624 px wide, so the 300 px drag from its middle still ends inside it.
        const QPoint from = flick->mapToScene(QPointF(flick->width() / 2, 200)).toPoint();
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
        // The drag goes left in 15 steps of 20 px with pauses of 5 ms, as a hand would move; a
        // view that could scroll sideways would follow it.
        for (int dx = 20; dx <= 300; dx += 20) QTest::mouseMove(window(), from - QPoint(dx, 0), 5);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, from - QPoint(300, 0));
        settle();
        EXPECT_EQ(flick->property("contentX").toDouble(), 0);
        QQuickItem* horizontal = scroll_bar(find("info_list_scroll"), Qt::Horizontal);
        // Having no horizontal bar and having a hidden one are equally good.
        EXPECT_TRUE(horizontal == nullptr || !horizontal->isVisible());
        EXPECT_LE(find("info_list_note")->width(), width - 236 - 60);
        show_page(0);
        // The System page is held to the same width in the same window, after the list page has
        // been left.
        QQuickItem* system = flickable("system_scroll");
        EXPECT_EQ(system->property("contentWidth").toDouble(), width - 236);
        shell.reset();
    }
}

}  // namespace
