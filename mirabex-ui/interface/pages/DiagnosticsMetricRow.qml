import QtQuick
import Mirabex.Widgets

// One live card of the Diagnostics page's two-column grid, fed with its row of metric_curves.
// The page places it; it asks for its own height, never less than 200 px.
MetricCard {
    required property var model
    required property int index
    readonly property real wanted_height: Math.max(200, implicitHeight)

    objectName: "diagnostics_metric_card"
    card: model
}
