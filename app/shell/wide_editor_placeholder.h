#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace mirt::shell {

// The wide layout's editor area until the embedded note editor exists: the open note's id and
// the notice the editor's toolbar would show.
class WideEditorPlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit WideEditorPlaceholder(QWidget* parent = nullptr);

    void setNoteId(const std::optional<QString>& noteId);
    // Empty for none.
    void setNotice(const QString& notice);

    [[nodiscard]] QString noteText() const;
    [[nodiscard]] QString notice() const { return m_notice; }

private:
    void apply();

    QLabel* m_noticeLabel;
    QLabel* m_noteLabel;
    std::optional<QString> m_noteId;
    QString m_notice;
};

} // namespace mirt::shell
