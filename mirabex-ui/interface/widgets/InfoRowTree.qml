import QtQuick

// The delegate of every list of facts: one InfoRow per DiagnosticRowItem of the model, 18 px in
// from the card's edge. The list sets the width and stacks the rows.
InfoRow {
    required property var model
    required property int index

    x: 18
    label: model.label
    source: model.source
    value: model.value
}
