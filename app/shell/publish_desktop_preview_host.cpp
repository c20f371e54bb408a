/*
 * Keeps two child widgets at the host's full size and derives which one shows from two flags. Each
 * setter stores its flag and calls apply(), which works out visibility, mouse input and stacking
 * from both flags at once, so the setters can be called in either order.
 */
#include "shell/publish_desktop_preview_host.h"

namespace mirt::shell {

PublishDesktopPreviewHost::PublishDesktopPreviewHost(QWidget* editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_publishPreview(new QWidget(this))
{
    setObjectName(QStringLiteral("PublishDesktopPreviewHost"));
    m_editor->setParent(this);
    m_publishPreview->setObjectName(QStringLiteral("PublishDesktopPreview"));
    m_publishPreview->setAutoFillBackground(true);
    apply();
}

void PublishDesktopPreviewHost::setPublishPreview(QWidget* preview)
{
    // Deleting a child widget also takes it out of its parent, so the host keeps no entry for it.
    delete m_publishPreview;
    m_publishPreview = preview;
    m_publishPreview->setParent(this);
    m_publishPreview->setObjectName(QStringLiteral("PublishDesktopPreview"));
    // Sized here because resizeEvent() runs only at the next size change.
    m_publishPreview->setGeometry(rect());
    apply();
}

void PublishDesktopPreviewHost::setPublishTabShown(bool shown)
{
    if (m_publishTabShown == shown)
        return;
    m_publishTabShown = shown;
    apply();
}

void PublishDesktopPreviewHost::setEditorEmbeddable(bool embeddable)
{
    if (m_editorEmbeddable == embeddable)
        return;
    m_editorEmbeddable = embeddable;
    apply();
}

void PublishDesktopPreviewHost::apply()
{
    // Shown publish tab with an embeddable editor: true && !true, so the editor hides.
    m_editor->setVisible(m_editorEmbeddable && !m_publishTabShown);
    // On the notes tab it is hidden and lets every pointer event through; the widget (and its
    // web view with the page's history) lives on.
    m_publishPreview->setAttribute(Qt::WA_TransparentForMouseEvents, !m_publishTabShown);
    m_publishPreview->setVisible(m_publishTabShown);
    m_publishPreview->raise();
}

void PublishDesktopPreviewHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_editor->setGeometry(rect());
    m_publishPreview->setGeometry(rect());
}

} // namespace mirt::shell
