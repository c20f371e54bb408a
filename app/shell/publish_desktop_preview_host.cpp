#include "shell/publish_desktop_preview_host.h"

#include "platform/localized_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mirt::shell {

PublishDesktopPreviewHost::PublishDesktopPreviewHost(QWidget* editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_publishPreview(new QWidget(this)),
      m_publishPreviewLabel(new QLabel(m_publishPreview))
{
    setObjectName(QStringLiteral("PublishDesktopPreviewHost"));
    m_editor->setParent(this);
    m_publishPreview->setObjectName(QStringLiteral("PublishDesktopPreview"));
    m_publishPreview->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_publishPreview);
    m_publishPreviewLabel->setAlignment(Qt::AlignCenter);
    m_publishPreviewLabel->setEnabled(false);
    layout->addWidget(m_publishPreviewLabel);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &PublishDesktopPreviewHost::apply);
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
    m_publishPreviewLabel->setText(platform::localized("Site preview", "站点预览"));
    m_editor->setVisible(m_editorEmbeddable && !m_publishTabShown);
    // Hidden, it neither shows nor takes input.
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
