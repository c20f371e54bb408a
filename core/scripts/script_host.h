#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace vesko::scripts {

// What a running script reaches of the core: one text command at a time to the editor, and
// the end of the run. Lives on the script's thread; the script sees it only through the
// `editor` object the runner builds over it.
class ScriptHost final : public QObject {
    Q_OBJECT

public:
    // Carries one text command and answers its JSON answer (none: no answer); throws
    // std::exception with the failure text.
    using Send = std::function<std::optional<QString>(const QString& commandJson)>;

    explicit ScriptHost(Send send) : m_send(std::move(send)) {}

    // {ok: true, answer: text or null} or {ok: false, error: text}.
    Q_INVOKABLE QVariantMap send(const QString& commandJson);
    Q_INVOKABLE void resolve(const QVariant& result);
    Q_INVOKABLE void reject(const QString& error);

    [[nodiscard]] bool settled() const { return m_settled; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] const std::optional<QString>& result() const { return m_result; }
    [[nodiscard]] const QString& error() const { return m_error; }

signals:
    void finished();

private:
    Send m_send;
    bool m_settled = false;
    bool m_failed = false;
    std::optional<QString> m_result;
    QString m_error;
};

} // namespace vesko::scripts
