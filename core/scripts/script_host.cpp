/*
 * Passes commands on through m_send and records how a run ended: the first resolve() or reject()
 * settles it, and later calls do nothing.
 */
#include "scripts/script_host.h"

#include <exception>

namespace vesko::scripts {

QVariantMap ScriptHost::send(const QString& commandJson)
{
    // An exception becomes a map with ok false and its text, so the caller must look at "ok"
    // before "answer".
    try {
        const std::optional<QString> answer = m_send(commandJson);
        return {{QStringLiteral("ok"), true},
                {QStringLiteral("answer"), answer ? QVariant(*answer) : QVariant()}};
    } catch (const std::exception& error) {
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("error"), QString::fromUtf8(error.what())}};
    }
}

void ScriptHost::resolve(const QVariant& result)
{
    if (m_settled)
        return;
    m_settled = true;
    if (result.isValid() && !result.isNull())
        m_result = result.toString();
    emit finished();
}

void ScriptHost::reject(const QString& error)
{
    if (m_settled)
        return;
    m_settled = true;
    m_failed = true;
    m_error = error;
    emit finished();
}

} // namespace vesko::scripts
