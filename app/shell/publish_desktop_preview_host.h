#pragma once

#include <QWidget>

namespace mirt::shell {

// The wide layout's editor area: the embedded editor with the publish tab's site preview
// stacked over it. The editor shows only on the notes tab and while it may be embedded (no
// narrow page still on top); the site preview shows, and takes input, only on the publish tab.
class PublishDesktopPreviewHost final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `editor`.
    explicit PublishDesktopPreviewHost(QWidget* editor, QWidget* parent = nullptr);

    // The publish tab's site preview; takes ownership and replaces the empty stand-in.
    void setPublishPreview(QWidget* preview);
    void setPublishTabShown(bool shown);
    void setEditorEmbeddable(bool embeddable);

    [[nodiscard]] QWidget* editor() const { return m_editor; }
    [[nodiscard]] QWidget* publishPreview() const { return m_publishPreview; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    QWidget* m_editor;
    // An empty stand-in until the home screen hands over the site preview.
    QWidget* m_publishPreview;
    bool m_publishTabShown = false;
    bool m_editorEmbeddable = true;
};

} // namespace mirt::shell
