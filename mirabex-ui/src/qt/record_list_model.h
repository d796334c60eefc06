// A list model over rows of one interface record; the role names are the record's field names.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMetaProperty>
#include <QVariantMap>

#include <algorithm>
#include <vector>

#include "qt/records_qt.h"

namespace mirabex::ui::qt {

class RecordListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY count_changed)
    // Moves with every publication, so that bindings reading rows through get() follow them.
    Q_PROPERTY(int revision READ revision NOTIFY revision_changed)
public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }
    int revision() const { return revision_; }
    // One row as an object of its fields, for readers that need a row by position (the list
    // page's title is the label of row page_index). Outside the rows: an empty object.
    Q_INVOKABLE virtual QVariantMap get(int row) const = 0;
signals:
    void count_changed();
    void revision_changed();

protected:
    void published(qsizetype old_count) {
        ++revision_;
        emit revision_changed();
        if (old_count != rowCount()) emit count_changed();
    }

private:
    int revision_ = 0;
};

template <typename Record>
class RecordListModel final : public RecordListModelBase {
public:
    using RecordListModelBase::RecordListModelBase;

    // Replaces every row. Views keep their delegates: a changed row is announced as changed,
    // with the roles of the fields that changed, rows beyond the old count as inserted at the
    // end, missing ones as removed from the end. Equal rows change nothing and notify nobody.
    void replace(QList<Record> rows) {
        if (rows == rows_) return;
        const qsizetype old_count = rows_.size();
        const qsizetype common = std::min(old_count, rows.size());
        for (qsizetype i = 0; i < common; ++i) {
            if (rows_[i] == rows[i]) continue;
            const QList<int> roles = changed_roles(rows_[i], rows[i]);
            rows_[i] = rows[i];
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at, roles);
        }
        if (rows.size() > old_count) {
            beginInsertRows({}, static_cast<int>(old_count), static_cast<int>(rows.size() - 1));
            for (qsizetype i = old_count; i < rows.size(); ++i) rows_.push_back(rows[i]);
            endInsertRows();
        } else if (rows.size() < old_count) {
            beginRemoveRows({}, static_cast<int>(rows.size()), static_cast<int>(old_count - 1));
            rows_.resize(rows.size());
            endRemoveRows();
        }
        published(old_count);
    }

    const QList<Record>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_.size()) return {};
        const int field = role - Qt::UserRole;
        const QMetaObject& meta = Record::staticMetaObject;
        if (field < 0 || field >= meta.propertyCount()) return {};
        return meta.property(field).readOnGadget(&rows_[index.row()]);
    }

    QHash<int, QByteArray> roleNames() const override {
        QHash<int, QByteArray> names;
        const QMetaObject& meta = Record::staticMetaObject;
        for (int i = 0; i < meta.propertyCount(); ++i) names.insert(Qt::UserRole + i, meta.property(i).name());
        return names;
    }

    QVariantMap get(int row) const override {
        QVariantMap fields;
        if (row < 0 || row >= rows_.size()) return fields;
        const QMetaObject& meta = Record::staticMetaObject;
        for (int i = 0; i < meta.propertyCount(); ++i) {
            fields.insert(QString::fromLatin1(meta.property(i).name()), meta.property(i).readOnGadget(&rows_[row]));
        }
        return fields;
    }

private:
    // A delegate then updates only what these roles feed: on a page of many rows most fields
    // stay the same from one second to the next.
    static QList<int> changed_roles(const Record& before, const Record& after) {
        QList<int> roles;
        const QMetaObject& meta = Record::staticMetaObject;
        for (int i = 0; i < meta.propertyCount(); ++i) {
            const QMetaProperty field = meta.property(i);
            if (field.readOnGadget(&before) != field.readOnGadget(&after)) roles.push_back(Qt::UserRole + i);
        }
        return roles;
    }

    QList<Record> rows_;
};

// The page sections: a note and a model of rows per page index. Each section's rows are a
// model of their own, owned by this one and rebuilt with every publication.
class PageSectionListModel final : public RecordListModelBase {
    Q_OBJECT
public:
    enum Role { NoteRole = Qt::UserRole, RowsRole };
    using RecordListModelBase::RecordListModelBase;

    void replace(const std::vector<ui::PageSection>& sections);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    QVariantMap get(int row) const override;

private:
    struct Section {
        QString note;
        RecordListModel<DiagnosticRowItem>* rows;  // child of this model
    };
    std::vector<ui::PageSection> source_;
    QList<Section> sections_;
};

}  // namespace mirabex::ui::qt
