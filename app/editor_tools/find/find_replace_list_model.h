#pragma once

#include "editor_tools/find/match_result.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStringList>

namespace mirt::editor_tools {

// The rows under the find panel's form: the recent queries or the matches of the last search,
// with the ticked matches and the replacement preview of replace mode. Rows are read as they
// scroll into view; nothing is built for rows never shown.
class FindReplaceListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Content { nothing, history, matches };

    explicit FindReplaceListModel(QObject* parent = nullptr);

    void showNothing();
    void showHistory(const QStringList& entries);
    void showMatches(const QList<MatchResult>& matches);
    void setReplaceMode(bool on);
    void setSelection(const QSet<int>& selection);
    // The replace field's raw text; the preview of each row is derived from it when drawn.
    void setReplacement(const QString& replaceText, bool useRegex);

    [[nodiscard]] Content content() const { return m_content; }
    [[nodiscard]] bool isReplaceMode() const { return m_replaceMode; }
    [[nodiscard]] const MatchResult& matchAt(int row) const { return m_matches[row]; }
    [[nodiscard]] const QString& historyAt(int row) const { return m_history[row]; }
    [[nodiscard]] bool isSelected(int row) const { return m_selection.contains(row); }
    // The replacement the row would get: escapes applied, groups resolved in regex mode.
    [[nodiscard]] QString previewAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    void reset(Content content);

    Content m_content = Content::nothing;
    QStringList m_history;
    QList<MatchResult> m_matches;
    QSet<int> m_selection;
    QString m_replaceText;
    bool m_useRegex = false;
    bool m_replaceMode = false;
};

} // namespace mirt::editor_tools
