#pragma once

#include <QWidget>

class QLabel;

namespace mirt::shell {

// The wide layout's editor area: the embedded editor with the publish tab's site preview
// stacked over it. The editor shows only on the notes tab and while it may be embedded (no
// narrow page still on top); the site preview shows, and takes input, only on the publish tab.
class PublishDesktopPreviewHost final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `editor`.
    explicit PublishDesktopPreviewHost(QWidget* editor, QWidget* parent = nullptr);

    void setPublishTabShown(bool shown);
    void setEditorEmbeddable(bool embeddable);

    [[nodiscard]] QWidget* editor() const { return m_editor; }
    [[nodiscard]] QWidget* publishPreview() const { return m_publishPreview; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    QWidget* m_editor;
    // Stands in for the publish site preview until publishing is built.
    QWidget* m_publishPreview;
    QLabel* m_publishPreviewLabel;
    bool m_publishTabShown = false;
    bool m_editorEmbeddable = true;
};

} // namespace mirt::shell
