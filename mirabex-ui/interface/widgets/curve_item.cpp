/*
 * Judges a new path text before pathChanged, which drawn and drawn_path share.
 */
#include "curve_item.h"

#include "path_grammar.h"

namespace mirabex::ui::qt {

void CurveItem::set_path(const QString& path) {
    if (path == path_) return;
    path_ = path;
    drawn_ = is_complete_path(path_);
    emit pathChanged();
}

}  // namespace mirabex::ui::qt
