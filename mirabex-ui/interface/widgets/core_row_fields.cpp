/*
 * Keeps two copies of a card's row: the setters write the latest one, and follow() either copies
 * it to the shown one or leaves that until the card is in sight. Showing a text makes the card
 * measure it and write the width back, which take_width() files in the grid's table. From that
 * table come both the minimum width and the answer to whether a card out of sight may wait.
 */
#include "core_row_fields.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace mirabex::ui::qt {
namespace {

// By the same rule 0.0 and -0.0 count as different.
bool same(double a, double b) {
    // Bitwise, so that a NaN written again is no change either.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Empty for a text never measured, which a measured width of 0 is not.
std::optional<double> width_of(const QHash<QString, double>& table, const QString& text) {
    const auto found = table.constFind(text);
    if (found == table.constEnd()) return std::nullopt;
    return *found;
}

}  // namespace

CoreRowFields::CoreRowFields(QQuickItem* parent) : QQuickItem(parent) {}

void CoreRowFields::set_curve(const QString& value) {
    if (latest_.curve == value) return;
    latest_.curve = value;
    emit curveChanged();
    follow();
}

void CoreRowFields::set_frequency(const QString& value) {
    if (latest_.frequency == value) return;
    latest_.frequency = value;
    emit frequencyChanged();
    follow();
}

void CoreRowFields::set_label(const QString& value) {
    if (latest_.label == value) return;
    latest_.label = value;
    emit labelChanged();
    follow();
}

void CoreRowFields::set_load(const QString& value) {
    if (latest_.load == value) return;
    latest_.load = value;
    emit loadChanged();
    follow();
}

void CoreRowFields::set_latest(double value) {
    if (same(latest_.latest, value)) return;
    latest_.latest = value;
    emit latestChanged();
    follow();
}

void CoreRowFields::follow() {
    const Widths& known = widths();
    // One unmeasured text is enough to show the row even out of sight: with the label and load
    // known but a new frequency, no card could supply the missing width otherwise.
    const bool measured = width_of(known.label, latest_.label) && width_of(known.load, latest_.load) &&
                          width_of(known.frequency, latest_.frequency);
    if (measured && (sight_.waiting() || !in_sight(*this))) {
        sight_.wait();
        // The grid needs the new width now, although the shown texts stay as they were.
        count_min_width();
        return;
    }
    sight_.cancel();
    show_latest();
}

void CoreRowFields::show_latest() {
    // Each text lays itself out as it is set and tells its width back at once when it changed;
    // a text as wide as the one before tells nothing, and its width is the one already known.
    Widths& known = widths();
    if (shown_.label != latest_.label) {
        // Assigned before the signal, because a width that comes back during it is filed under the
        // shown text.
        shown_.label = latest_.label;
        emit shown_labelChanged();
        known.label.insert(shown_.label, label_width_);
    }
    if (shown_.load != latest_.load) {
        shown_.load = latest_.load;
        emit shown_loadChanged();
        known.load.insert(shown_.load, load_width_);
    }
    if (shown_.frequency != latest_.frequency) {
        shown_.frequency = latest_.frequency;
        emit shown_frequencyChanged();
        known.frequency.insert(shown_.frequency, frequency_width_);
    }
    if (!same(shown_.latest, latest_.latest)) {
        shown_.latest = latest_.latest;
        emit shown_latestChanged();
    }
    if (shown_.curve != latest_.curve) {
        shown_.curve = latest_.curve;
        emit shown_curveChanged();
    }
    // take_width() skips its count when a width is unchanged, so one is made here with all three
    // texts in the table.
    count_min_width();
}

void CoreRowFields::set_label_width(double width) { take_width(&Widths::label, shown_.label, label_width_, width); }
void CoreRowFields::set_load_width(double width) { take_width(&Widths::load, shown_.load, load_width_, width); }
void CoreRowFields::set_frequency_width(double width) {
    take_width(&Widths::frequency, shown_.frequency, frequency_width_, width);
}

// The table is filled before the comparison: a new text may be exactly as wide as the last one and
// must still become known.
void CoreRowFields::take_width(QHash<QString, double> Widths::*table, const QString& shown, double& field,
                               double width) {
    (widths().*table).insert(shown, width);
    if (same(field, width)) return;
    field = width;
    emit widthsChanged();
    count_min_width();
}

CoreRowFields::Widths& CoreRowFields::widths() {
    QQuickItem* grid = parentItem();
    if (grid == nullptr) return own_widths_;
    // The cached table serves only while it belongs to the current parent; the QPointer turns null
    // if the table is destroyed.
    if (shared_widths_ != nullptr && shared_widths_->parent() == grid) return *shared_widths_;
    // One table per grid, which goes with it.
    shared_widths_ = grid->findChild<Widths*>(QString(), Qt::FindDirectChildrenOnly);
    if (shared_widths_ == nullptr) shared_widths_ = new Widths(grid);
    return *shared_widths_;
}

void CoreRowFields::count_min_width() {
    const Widths& known = widths();
    // The shown texts' own widths stand in for a text being measured right now.
    const double label = width_of(known.label, latest_.label).value_or(label_width_);
    const double load = width_of(known.load, latest_.load).value_or(load_width_);
    const double frequency = width_of(known.frequency, latest_.frequency).value_or(frequency_width_);
    // Label 60, load 40 and frequency 90 give 24 + max(100, 90) = 124.
    const double width = 24 + std::max(label + load, frequency);
    if (same(min_width_, width)) return;
    min_width_ = width;
    emit min_widthChanged();
}

void CoreRowFields::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) sight_.window_changed();
    // Another parent means another table, so what counts as measured may change; either way
    // through follow() counts the width again.
    if (change == ItemParentHasChanged) follow();
}

}  // namespace mirabex::ui::qt
