// The fields of one per-core card and what of them the card shows: the latest row while the
// card can be seen, the row it last showed while it is scrolled out of the page.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "sight_watch.h"

namespace mirabex::ui::qt {

// Widths of texts by text, one table per kind of text, shared by the cards of one grid.
class CoreTextWidths final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QHash<QString, double> label;
    QHash<QString, double> load;
    QHash<QString, double> frequency;
};

// The fields of one CoreLoadRow, as C++ properties: a delegate's required properties are
// written at every change of its row, and a page of many cores changes most of them every
// second. What the card's texts and curve show are the shown_* properties. A card out of sight
// leaves them as they were, so that its texts are neither laid out nor drawn again, and shows
// the latest row in the frame that brings it into view.
//
// The grid still needs every card's width, out of sight too: `min_width` is counted from the
// latest texts. The widths of texts are learnt from the cards that show them (a card sets the
// measured widths of its three texts) and shared by the cards of one grid; a text whose width
// no card has measured yet is shown at once, to be measured.
class CoreRowFields : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString curve READ curve WRITE set_curve NOTIFY curveChanged)
    Q_PROPERTY(QString frequency READ frequency WRITE set_frequency NOTIFY frequencyChanged)
    Q_PROPERTY(QString label READ label WRITE set_label NOTIFY labelChanged)
    Q_PROPERTY(QString load READ load WRITE set_load NOTIFY loadChanged)
    // The latest load in percent; 0 when the latest reading is missing.
    Q_PROPERTY(double latest READ latest WRITE set_latest NOTIFY latestChanged)

    Q_PROPERTY(QString shown_curve READ shown_curve NOTIFY shown_curveChanged)
    Q_PROPERTY(QString shown_frequency READ shown_frequency NOTIFY shown_frequencyChanged)
    Q_PROPERTY(QString shown_label READ shown_label NOTIFY shown_labelChanged)
    Q_PROPERTY(QString shown_load READ shown_load NOTIFY shown_loadChanged)
    Q_PROPERTY(double shown_latest READ shown_latest NOTIFY shown_latestChanged)

    // The measured widths of the texts shown, set by the card.
    Q_PROPERTY(double label_width READ label_width WRITE set_label_width NOTIFY widthsChanged)
    Q_PROPERTY(double load_width READ load_width WRITE set_load_width NOTIFY widthsChanged)
    Q_PROPERTY(double frequency_width READ frequency_width WRITE set_frequency_width NOTIFY widthsChanged)
    // 24 px of padding and the wider of the header's two texts and the frequency line, for the
    // latest row.
    Q_PROPERTY(double min_width READ min_width NOTIFY min_widthChanged)
public:
    explicit CoreRowFields(QQuickItem* parent = nullptr);

    const QString& curve() const { return latest_.curve; }
    const QString& frequency() const { return latest_.frequency; }
    const QString& label() const { return latest_.label; }
    const QString& load() const { return latest_.load; }
    double latest() const { return latest_.latest; }
    void set_curve(const QString& value);
    void set_frequency(const QString& value);
    void set_label(const QString& value);
    void set_load(const QString& value);
    void set_latest(double value);

    const QString& shown_curve() const { return shown_.curve; }
    const QString& shown_frequency() const { return shown_.frequency; }
    const QString& shown_label() const { return shown_.label; }
    const QString& shown_load() const { return shown_.load; }
    double shown_latest() const { return shown_.latest; }

    double label_width() const { return label_width_; }
    double load_width() const { return load_width_; }
    double frequency_width() const { return frequency_width_; }
    void set_label_width(double width);
    void set_load_width(double width);
    void set_frequency_width(double width);
    double min_width() const { return min_width_; }

signals:
    void curveChanged();
    void frequencyChanged();
    void labelChanged();
    void loadChanged();
    void latestChanged();
    void shown_curveChanged();
    void shown_frequencyChanged();
    void shown_labelChanged();
    void shown_loadChanged();
    void shown_latestChanged();
    void widthsChanged();
    void min_widthChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    struct Fields {
        QString curve;
        QString frequency;
        QString label;
        QString load;
        double latest = 0;
    };
    using Widths = CoreTextWidths;

    // Shows the latest row now when the card can be seen or a text of it was never measured,
    // else at the frame that brings it into view.
    void follow();
    void show_latest();
    Widths& widths();
    // The measured width of a shown text: into the grid's table, and into the card's own field.
    void take_width(QHash<QString, double> Widths::*table, const QString& shown, double& field, double width);
    void count_min_width();

    Fields latest_;
    Fields shown_;
    double label_width_ = 0;
    double load_width_ = 0;
    double frequency_width_ = 0;
    double min_width_ = 24;
    Widths own_widths_;  // while the card has no parent to share with
    QPointer<Widths> shared_widths_;  // the grid's, found again when the card changes parent
    SightWatch sight_{*this, [this] { show_latest(); }};
};

}  // namespace mirabex::ui::qt
