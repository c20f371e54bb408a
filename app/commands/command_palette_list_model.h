/*
 * Declares the list model between the palette's filtered rows and the view. Rows and query are
 * replaced together by setRows(), and the selected index is set separately, so whoever changes the
 * rows must also bring the index up to date.
 */
#pragma once

#include "commands/command_palette_display_row.h"

#include <QAbstractListModel>
#include <QList>

namespace mirt::commands {

// The palette's filtered rows as a list model, with the selection and the query the row
// painter needs.
class CommandPaletteListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // Starts above Qt::UserRole, clear of Qt's own roles.
        RowRole = Qt::UserRole + 1,
        SelectedRole,
    };

    explicit CommandPaletteListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(const QList<CommandPaletteDisplayRow>& rows, const QString& query);
    void setSelectedIndex(int index);

    // Refers to the model's own list, whose contents the next setRows() replaces.
    [[nodiscard]] const QList<CommandPaletteDisplayRow>& rows() const { return m_rows; }
    [[nodiscard]] const QString& query() const { return m_query; }
    [[nodiscard]] int selectedIndex() const { return m_selected; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<CommandPaletteDisplayRow> m_rows;
    QString m_query;
    // Stored without a range check.
    int m_selected = 0;
};

} // namespace mirt::commands
