#pragma once

#include <QException>
#include <QString>

namespace mirt::fonts {

// A font that could not be registered with the text engine: a missing or unreadable file, or
// data the engine refused. Travels through futures unchanged, so waiters see the message.
class FontLoadError final : public QException {
public:
    FontLoadError(QString message, QString path)
        : m_message(std::move(message)), m_path(std::move(path)), m_utf8(m_message.toUtf8())
    {
    }

    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] const QString& path() const { return m_path; }
    [[nodiscard]] const char* what() const noexcept override { return m_utf8.constData(); }

    void raise() const override { throw *this; }
    [[nodiscard]] FontLoadError* clone() const override { return new FontLoadError(*this); }

private:
    QString m_message;
    QString m_path;
    QByteArray m_utf8;
};

} // namespace mirt::fonts
