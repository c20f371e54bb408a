#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace mirt::shell {

// The wide layout's preview panel. Until the Markdown preview screen exists it names the note
// the preview will follow, so the panel's place and size can be seen and tried.
class DesktopMainPreviewArea final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopMainPreviewArea(QWidget* parent = nullptr);

    void setNoteId(const std::optional<QString>& noteId);
    [[nodiscard]] QString text() const;

private:
    void apply();

    QLabel* m_label;
    std::optional<QString> m_noteId;
};

} // namespace mirt::shell
