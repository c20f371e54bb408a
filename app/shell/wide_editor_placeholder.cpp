/*
 * Shows a notice line above a centred line that names the open note or says that none is open. The
 * setters store a changed value and then call one function that rebuilds both labels from the
 * stored state, so a language change needs only that same call.
 */
#include "shell/wide_editor_placeholder.h"

#include "platform/localized_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mirt::shell {

WideEditorPlaceholder::WideEditorPlaceholder(QWidget* parent)
    : QWidget(parent), m_noticeLabel(new QLabel(this)), m_noteLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("WideEditorPlaceholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    m_noticeLabel->setObjectName(QStringLiteral("WideEditorNotice"));
    m_noticeLabel->setWordWrap(true);
    m_noteLabel->setAlignment(Qt::AlignCenter);
    m_noteLabel->setEnabled(false);
    layout->addWidget(m_noticeLabel);
    // The stretch gives the spare height to this label and keeps the notice at the top.
    layout->addWidget(m_noteLabel, 1);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &WideEditorPlaceholder::apply);
    apply();
}

void WideEditorPlaceholder::setNoteId(const std::optional<QString>& noteId)
{
    if (m_noteId == noteId)
        return;
    m_noteId = noteId;
    apply();
}

void WideEditorPlaceholder::setNotice(const QString& notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    apply();
}

QString WideEditorPlaceholder::noteText() const
{
    return m_noteLabel->text();
}

void WideEditorPlaceholder::apply()
{
    m_noticeLabel->setText(m_notice);
    m_noticeLabel->setVisible(!m_notice.isEmpty());
    // An id "a1" reads "Note a1". Only a missing id counts as no note; an empty string would still
    // read as a note.
    m_noteLabel->setText(m_noteId ? platform::localized("Note %1", "笔记 %1").arg(*m_noteId)
                                  : platform::localized("No note open", "未打开笔记"));
}

} // namespace mirt::shell
