#include "shell/desktop_main_preview_area.h"

#include "platform/localized_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mirt::shell {

DesktopMainPreviewArea::DesktopMainPreviewArea(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("DesktopMainPreviewArea"));
    auto* layout = new QVBoxLayout(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setEnabled(false);
    layout->addWidget(m_label);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &DesktopMainPreviewArea::apply);
    apply();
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

} // namespace mirt::shell
