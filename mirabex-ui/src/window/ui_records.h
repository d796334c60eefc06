// The rows that the application core publishes into the window's models, in plain C++.
// The adapter copies them field by field into the interface's own records.
#pragma once

#include <string>
#include <vector>

#include "texts/ui_texts.h"

namespace mirabex::ui {

struct NavItem {
    std::string label;
    bool enabled = true;
    bool operator==(const NavItem&) const = default;
};

struct DiagnosticRowItem {
    std::string label;
    std::string source;  // empty: the row shows no source line
    std::string value;
    bool operator==(const DiagnosticRowItem&) const = default;
};

struct PageSection {
    std::string note;
    std::vector<DiagnosticRowItem> rows;
    bool operator==(const PageSection&) const = default;
};

struct MetricCardData {
    std::string curve;
    std::string note;
    std::string line;
    std::string key;  // cpu, ram, gpu, power, temp or freq
    std::string caption;
    std::string value;
    float latest = 0.0F;
    bool operator==(const MetricCardData&) const = default;
};

struct CoreLoadRow {
    std::string curve;
    std::string frequency;
    std::string label;
    std::string load;
    float latest = 0.0F;
    bool operator==(const CoreLoadRow&) const = default;
};

struct CompatibilityRowItem {
    std::string label;
    std::string reason;
    std::string status;
    int level = 0;  // 0 available, 1 not supported on this model, 2 blocked by the BIOS or driver
    bool operator==(const CompatibilityRowItem&) const = default;
};

struct HealthAlertItem {
    std::string label;
    std::string detail;
    std::string status;
    int level = 0;  // 0 OK, 1 alert, 2 not evaluable or not applicable
    bool operator==(const HealthAlertItem&) const = default;
};

// The twelve sidebar entries, one per page index, all enabled.
std::vector<NavItem> make_nav_items(const UiTexts& texts);

}  // namespace mirabex::ui
