// The interface records that the window's models and struct properties hold, as Qt value
// types whose property names are the field names the pages read.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <vector>

#include "window/ui_records.h"

namespace mirabex::ui::qt {

struct NavItem {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool enabled MEMBER enabled)
public:
    // Q_GADGET leaves the access private, and to_qt() needs public members to fill the struct with
    // braces.
    QString label;
    bool enabled = true;
    bool operator==(const NavItem&) const = default;
};

// In a RecordListModel the position of a property gives its role: label is Qt::UserRole, source is
// +1 and value is +2. Reordering the properties renumbers the roles, while the role names stay the
// same.
struct DiagnosticRowItem {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(QString value MEMBER value)
public:
    QString label;
    QString source;
    QString value;
    // The defaulted comparison takes in a newly added member by itself.
    bool operator==(const DiagnosticRowItem&) const = default;
};

// Equality is written by hand, so a new field must be added to operator== as well as to to_qt().
// Otherwise a list model would treat a row as unchanged when only that field differs.
struct MetricCardData {
    Q_GADGET
    Q_PROPERTY(QString curve MEMBER curve)
    Q_PROPERTY(QString note MEMBER note)
    Q_PROPERTY(QString line MEMBER line)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString caption MEMBER caption)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(float latest MEMBER latest)
public:
    QString curve;
    QString note;
    QString line;
    QString key;
    QString caption;
    QString value;
    float latest = 0.0F;
    // Bitwise on `latest`, so that a republished card with the same bits notifies nothing
    // and a NaN never makes a card unequal to itself.
    bool operator==(const MetricCardData& other) const;
};

struct CoreLoadRow {
    Q_GADGET
    Q_PROPERTY(QString curve MEMBER curve)
    Q_PROPERTY(QString frequency MEMBER frequency)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString load MEMBER load)
    Q_PROPERTY(float latest MEMBER latest)
public:
    QString curve;
    QString frequency;
    QString label;
    QString load;
    float latest = 0.0F;
    // Compares `latest` by its bits, as MetricCardData does, and the strings by value.
    bool operator==(const CoreLoadRow& other) const;
};

struct CompatibilityRowItem {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString reason MEMBER reason)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(int level MEMBER level)
public:
    QString label;
    QString reason;
    QString status;
    // Copied by to_qt() as it comes, without a range check.
    int level = 0;
    bool operator==(const CompatibilityRowItem&) const = default;
};

struct HealthAlertItem {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(int level MEMBER level)
public:
    QString label;
    QString detail;
    QString status;
    int level = 0;
    bool operator==(const HealthAlertItem&) const = default;
};

// The ui:: prefix matters: both namespaces use the same record names, and a bare NavItem here is
// the Qt one.
NavItem to_qt(const ui::NavItem& row);
DiagnosticRowItem to_qt(const ui::DiagnosticRowItem& row);
MetricCardData to_qt(const ui::MetricCardData& row);
CoreLoadRow to_qt(const ui::CoreLoadRow& row);
CompatibilityRowItem to_qt(const ui::CompatibilityRowItem& row);
HealthAlertItem to_qt(const ui::HealthAlertItem& row);

// Must stay below the single-row overloads: the rows' types belong to ui, so argument-dependent
// lookup does not search this namespace, and an overload declared further down would not be found.
template <typename Row>
auto to_qt(const std::vector<Row>& rows) {
    // decltype never runs front(), so an empty vector is fine and gives an empty list. For
    // ui::DiagnosticRowItem rows the element type is the Qt DiagnosticRowItem.
    QList<decltype(to_qt(rows.front()))> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) out.push_back(to_qt(row));
    return out;
}

}  // namespace mirabex::ui::qt
