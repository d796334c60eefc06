import QtQuick
import Mirabex.Widgets

// One hardware fact of the Diagnostics page, with where it was read: the same rows, in the
// same order, as the diagnostics copy puts on the clipboard.
InfoRowTree {
    objectName: "detail_row"
}
