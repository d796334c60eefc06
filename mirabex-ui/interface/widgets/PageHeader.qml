import QtQuick

// The three texts at the top of every page: a short kicker in the accent colour, the title and
// a subtitle. The page gives the width and places the header; the header stacks its texts from
// the top and reports the height they need, so wrapped lines push the page's content down.
Item {
    id: header

    property string kicker
    property string title
    property string subtitle

    implicitWidth: Math.max(kicker_text.implicitWidth, title_text.implicitWidth, subtitle_text.implicitWidth)
    implicitHeight: kicker_text.height + 6 + title_text.height + 6 + subtitle_text.height

    PlainText {
        id: kicker_text
        objectName: "header_kicker"
        width: header.width
        height: Math.ceil(implicitHeight)
        text: header.kicker
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 2
        color: UiTheme.accent
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    WrappedText {
        id: title_text
        objectName: "header_title"
        y: kicker_text.height + 6
        width: header.width
        height: Math.ceil(implicitHeight)
        // Between words; a single word wider than the page is broken rather than cut off.
        given: header.title
        font.pixelSize: 28
        font.weight: Font.Bold
        font.letterSpacing: -0.4
        color: UiTheme.text_strong
    }

    WrappedText {
        id: subtitle_text
        objectName: "header_subtitle"
        y: title_text.y + title_text.height + 6
        width: header.width
        height: Math.ceil(implicitHeight)
        given: header.subtitle
        font.pixelSize: 13
        color: UiTheme.text_muted
    }
}
