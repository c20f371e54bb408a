/*
 * Gives a command request its readable text and its hash, both covering the command id and the
 * optional payload.
 */
#include "commands/command_execute_request.h"

#include <QHashFunctions>
#include <QStringList>

namespace mirt::commands {

namespace {

QString payloadText(const std::optional<QVariantList>& payload)
{
    // An absent payload reads "null" and an empty list "[]", so the two stay distinguishable in
    // the text.
    if (!payload)
        return QStringLiteral("null");
    QStringList parts;
    for (const QVariant& value : *payload)
        parts << value.toString();
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

QString CommandExecuteRequest::toString() const
{
    return QStringLiteral("CommandExecuteRequest(commandId: ") + commandId +
           QStringLiteral(", payload: ") + payloadText(payload) + QLatin1Char(')');
}

size_t qHash(const CommandExecuteRequest& request, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, QStringLiteral("CommandExecuteRequest"));
    seed = combine(seed, request.commandId);
    // Mixing in the presence of a payload separates a request without one from a request with an
    // empty list, which also compare as unequal.
    seed = combine(seed, request.payload.has_value());
    if (request.payload) {
        // Deep over the elements, in order; equal payloads have equal texts and types.
        for (const QVariant& value : *request.payload) {
            seed = combine(seed, value.typeId());
            seed = combine(seed, value.toString());
        }
    }
    return seed;
}

} // namespace mirt::commands
