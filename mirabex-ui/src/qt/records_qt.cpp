/*
 * Converts the interface records from std::string fields to QString values, and compares the two
 * records that carry a float. RecordListModel::replace() skips rows that compare equal, so both
 * comparisons here cover all fields of their record.
 */
#include "qt/records_qt.h"

#include <bit>
#include <cstdint>

namespace mirabex::ui::qt {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// With a plain ==, a NaN would differ from itself and 0.0F would equal -0.0F; by bits, both
// answers are reversed.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}  // namespace

bool MetricCardData::operator==(const MetricCardData& o) const {
    return curve == o.curve && note == o.note && line == o.line && key == o.key && caption == o.caption &&
           value == o.value && same_bits(latest, o.latest);
}

bool CoreLoadRow::operator==(const CoreLoadRow& o) const {
    return curve == o.curve && frequency == o.frequency && label == o.label && load == o.load &&
           same_bits(latest, o.latest);
}

NavItem to_qt(const ui::NavItem& row) { return {q(row.label), row.enabled}; }

DiagnosticRowItem to_qt(const ui::DiagnosticRowItem& row) { return {q(row.label), q(row.source), q(row.value)}; }

// The braces fill the members in declaration order. Six of them are strings, so swapping two, here
// or in the struct, still compiles but mixes up the fields.
MetricCardData to_qt(const ui::MetricCardData& row) {
    return {q(row.curve), q(row.note), q(row.line), q(row.key), q(row.caption), q(row.value), row.latest};
}

CoreLoadRow to_qt(const ui::CoreLoadRow& row) {
    return {q(row.curve), q(row.frequency), q(row.label), q(row.load), row.latest};
}

CompatibilityRowItem to_qt(const ui::CompatibilityRowItem& row) {
    return {q(row.label), q(row.reason), q(row.status), row.level};
}

HealthAlertItem to_qt(const ui::HealthAlertItem& row) {
    return {q(row.label), q(row.detail), q(row.status), row.level};
}

}  // namespace mirabex::ui::qt
