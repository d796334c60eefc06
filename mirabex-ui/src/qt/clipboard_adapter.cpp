#include "qt/clipboard_adapter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace mirabex::ui::qt {

Status<std::string> ClipboardAdapter::copy_text(std::string_view text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return fail(std::string("presse-papiers indisponible"));
    const QString copied = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    clipboard->setText(copied, QClipboard::Clipboard);
    // Qt reports nothing when the session refuses the text; reading it back is the one check.
    if (clipboard->text(QClipboard::Clipboard) != copied) {
        return fail(std::string("le presse-papiers de la session n'a pas pris le texte"));
    }
    return Unit{};
}

}  // namespace mirabex::ui::qt
