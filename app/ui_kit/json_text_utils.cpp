/*
 * Turns a variant holding either a map or JSON text into a map, and reports failure by exception,
 * so an empty map means an empty object. Text first loses its enclosing quotes and then goes
 * through Qt's JSON parser.
 */
#include "ui_kit/json_text_utils.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace mirt::ui_kit {

namespace {

bool isWrappedIn(const QString& text, QChar quote)
{
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one.
    return text.size() >= 2 && text.front() == quote && text.back() == quote;
}

} // namespace

QString JsonTextUtils::cleanJsonString(const QString& text)
{
    QString result = text;
    if (isWrappedIn(result, QLatin1Char('"')))
        result = result.mid(1, result.size() - 2);
    // This tests the text already stripped above, so single quotes inside double quotes both go,
    // while double quotes inside single ones stay.
    if (isWrappedIn(result, QLatin1Char('\'')))
        result = result.mid(1, result.size() - 2);
    return result;
}

QVariantMap JsonTextUtils::cleanJsonMap(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QString) {
        const QString cleaned = cleanJsonString(value.toString());
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(cleaned.toUtf8(), &error);
        // Checked before isObject(), because a failed parse also yields a document that is no
        // object and the parser's own message would be lost.
        if (error.error != QJsonParseError::NoError)
            throw std::invalid_argument(QStringLiteral("Invalid JSON: %1 (%2)")
                                            .arg(cleaned, error.errorString())
                                            .toStdString());
        if (!doc.isObject())
            throw std::invalid_argument(
                QStringLiteral("JSON value is not an object: %1").arg(cleaned).toStdString());
        return doc.object().toVariantMap();
    }
    throw std::invalid_argument(
        QStringLiteral("Invalid JSON: %1").arg(value.toString()).toStdString());
}

} // namespace mirt::ui_kit
