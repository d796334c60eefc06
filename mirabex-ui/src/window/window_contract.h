// The value properties of the main window, by name and kind: the one list the core, its
// recording fake and the Qt adapter agree on.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "window/ui_records.h"

namespace mirabex::ui {

enum class PropertyKind { boolean, integer, real, text, card };

// A value written into one property; `real` properties take a double.
using PropertyValue = std::variant<bool, int, double, std::string, MetricCardData>;

struct PropertySpec {
    std::string_view name;
    PropertyKind kind;
};

// Every value property of the window that the core writes or reads, in contract order (the row
// models are not values; the page area's size is the window's own layout and not the core's).
std::span<const PropertySpec> main_window_properties() noexcept;

// The kind of a property, or nothing for a name the window does not have.
std::optional<PropertyKind> main_window_property_kind(std::string_view name) noexcept;

// Whether the value's alternative is the one that the kind takes.
bool value_has_kind(const PropertyValue& value, PropertyKind kind) noexcept;

}  // namespace mirabex::ui
