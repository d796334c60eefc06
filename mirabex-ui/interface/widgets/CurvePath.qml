import QtQuick
import Mirabex.Widgets

// A curve given as path commands in the curves' box (window/curve_box.h), stretched over the
// whole item with a stroke that stays 2 px wide whatever the stretch, so that the item's top,
// middle and bottom keep marking 100, 50 and 0 %. Qt's reader draws the part of
// a path before a fault, so a text that is not complete path data draws no curve at all.
CurveItem {
    id: curve

    property color color: "transparent"

    visible: drawn

    // Painted rather than a Shape: with the software scene graph a Shape is painted past the
    // clip of the page's scroll view and over the footer, and a layer per curve to prevent it
    // doubled the processor time of the pages that redraw their curves every second.
    CurveStroke {
        id: stroke
        x: -stroke.margin
        y: -stroke.margin
        width: curve.width + 2 * stroke.margin
        height: curve.height + 2 * stroke.margin
        path: curve.drawn_path
        color: curve.color
    }
}
