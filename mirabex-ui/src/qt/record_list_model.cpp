/*
 * Publishes page sections as list rows, each pairing a note with a nested model of diagnostic
 * rows. Replacing the sections resets the whole list with freshly built nested models, then moves
 * the revision and, if the size differs, the count. Readers reach the same data through roles or
 * by position with get().
 */
#include "qt/record_list_model.h"

namespace mirabex::ui::qt {

void PageSectionListModel::replace(const std::vector<ui::PageSection>& sections) {
    // Compared with the kept input, because sections_ holds model pointers that are new after each
    // rebuild.
    if (sections == source_) return;
    const auto old_count = sections_.size();
    beginResetModel();
    // A page may still hold the previous row models until it rebinds: delete them later.
    for (Section& section : sections_) section.rows->deleteLater();
    sections_.clear();
    for (const ui::PageSection& section : sections) {
        auto* rows = new RecordListModel<DiagnosticRowItem>(this);
        rows->replace(to_qt(section.rows));
        sections_.push_back(Section{QString::fromStdString(section.note), rows});
    }
    source_ = sections;
    endResetModel();
    // Going from 2 sections to 3 signals revision and count; from 2 to 2, the revision alone.
    published(old_count);
}

int PageSectionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(sections_.size());
}

QVariant PageSectionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= sections_.size()) return {};
    const Section& section = sections_[index.row()];
    if (role == NoteRole) return section.note;
    if (role == RowsRole) return QVariant::fromValue(static_cast<QObject*>(section.rows));
    return {};
}

QHash<int, QByteArray> PageSectionListModel::roleNames() const {
    return {{NoteRole, "note"}, {RowsRole, "rows"}};
}

QVariantMap PageSectionListModel::get(int row) const {
    if (row < 0 || row >= sections_.size()) return {};
    return {{QStringLiteral("note"), sections_[row].note},
            {QStringLiteral("rows"), QVariant::fromValue(static_cast<QObject*>(sections_[row].rows))}};
}

}  // namespace mirabex::ui::qt
