#include "shell/desktop_main_preview_area.h"

#include "platform/localized_text.h"

#include <QHideEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace mirt::shell {

DesktopMainPreviewArea::DesktopMainPreviewArea(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("DesktopMainPreviewArea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setEnabled(false);
    layout->addWidget(m_label);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &DesktopMainPreviewArea::apply);
    apply();
}

void DesktopMainPreviewArea::setPreviewFactory(PreviewFactory factory)
{
    m_factory = std::move(factory);
    if (isVisible())
        mountPreview();
}

void DesktopMainPreviewArea::setNoteId(const std::optional<QString>& noteId)
{
    if (m_noteId == noteId)
        return;
    m_noteId = noteId;
    apply();
}

QString DesktopMainPreviewArea::text() const
{
    return m_label->text();
}

void DesktopMainPreviewArea::apply()
{
    const QString title = platform::localized("Preview", "预览");
    m_label->setText(m_noteId ? title + QLatin1Char('\n') + *m_noteId : title);
}

void DesktopMainPreviewArea::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    mountPreview();
}

void DesktopMainPreviewArea::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return; // a minimised window keeps its preview
    // The shared web view goes back to the pool for the next surface (the floating preview).
    // Deleted once the hide is over: the preview takes its outline panel out of the window's
    // overlay portal, a part of the tree the window's hide may still be walking.
    if (QWidget* preview = m_preview.data()) {
        m_preview = nullptr;
        preview->deleteLater();
        m_label->show();
    }
}

void DesktopMainPreviewArea::mountPreview()
{
    if (m_preview || !m_factory)
        return;
    QWidget* preview = m_factory(m_noteId, this);
    if (preview == nullptr)
        return;
    m_preview = preview;
    m_label->hide();
    layout()->addWidget(preview);
    preview->show();
}

} // namespace mirt::shell
