#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace mirt::shell {

// The wide layout's preview panel: while shown, the live preview of the note being edited
// (made by the preview factory). Without a factory it names the note the preview follows.
class DesktopMainPreviewArea final : public QWidget {
    Q_OBJECT
public:
    // Builds the live preview for the opened note (none for a new note) inside `parent`.
    using PreviewFactory = std::function<QWidget*(const std::optional<QString>& noteId, QWidget* parent)>;

    explicit DesktopMainPreviewArea(QWidget* parent = nullptr);

    void setPreviewFactory(PreviewFactory factory);
    void setNoteId(const std::optional<QString>& noteId);
    [[nodiscard]] QString text() const;
    // The live preview while shown; null otherwise.
    [[nodiscard]] QWidget* preview() const { return m_preview; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply();
    void mountPreview();

    QLabel* m_label;
    std::optional<QString> m_noteId;
    PreviewFactory m_factory;
    QPointer<QWidget> m_preview;
};

} // namespace mirt::shell
