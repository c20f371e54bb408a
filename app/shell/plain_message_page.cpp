/*
 * Keeps one message in two languages and puts the fitting one on a label, first at construction
 * and again at each language change.
 */
#include "shell/plain_message_page.h"

#include "platform/localized_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mirt::shell {

PlainMessagePage::PlainMessagePage(QString en, QString zh, QWidget* parent)
    : QWidget(parent), m_en(std::move(en)), m_zh(std::move(zh))
{
    setObjectName(QStringLiteral("PlainMessagePage"));
    auto* column = new QVBoxLayout(this);
    m_label = new QLabel(this);
    // Tags in a message show as characters, not as formatting.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    column->addWidget(m_label);
    // As the receiver is this page, the connection ends when the page is destroyed.
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &PlainMessagePage::refresh);
    refresh();
}

QString PlainMessagePage::text() const
{
    return m_label->text();
}

void PlainMessagePage::refresh()
{
    m_label->setText(platform::localized(m_en, m_zh));
}

} // namespace mirt::shell
