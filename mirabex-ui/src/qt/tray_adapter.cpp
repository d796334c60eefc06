/*
 * Tray texts arrive from the core as UTF-8 views and are converted by explicit length, so a view
 * needs no terminating null.
 */
#include "qt/tray_adapter.h"

#include <QString>

namespace mirabex::ui::qt {
namespace {

QString from_utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void TrayAdapter::set_plan_label(int plan, std::string_view label) { icon_.set_plan_label(plan, from_utf8(label)); }

void TrayAdapter::set_tooltip(std::string_view tooltip) { icon_.set_tooltip(from_utf8(tooltip)); }

}  // namespace mirabex::ui::qt
