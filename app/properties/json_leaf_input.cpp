/*
 * Converts the edit text of a leaf to a JSON value, and checks separately whether a text may stand
 * in a number field during typing. The check is looser than the conversion: "1e" may stand, but
 * converts to text.
 */
#include "properties/json_leaf_input.h"

#include <QRegularExpression>
#include <cmath>

namespace mirt::properties {

nlohmann::ordered_json parseLeafInputValue(JsonFieldType type, const QString& text)
{
    switch (type) {
    case JsonFieldType::number: {
        bool ok = false;
        // Integers are tried first so that "5" stays 5 and large whole numbers keep all their
        // digits. Text such as "1.5", or a whole number beyond 64 bits, goes on to the real parse.
        const qlonglong integer = text.toLongLong(&ok);
        if (ok) {
            return static_cast<std::int64_t>(integer);
        }
        const double real = text.toDouble(&ok);
        // Infinity cannot be written as JSON, and "inf"/"nan" are not numbers the user means.
        if (ok && std::isfinite(real)) {
            return real;
        }
        return text.toStdString();
    }
    case JsonFieldType::boolean:
        return text.toLower() == QLatin1String("true");
    case JsonFieldType::string:
    case JsonFieldType::object:
        break;
    }
    return text.toStdString();
}

bool isValidNumberEditingText(const QString& text)
{
    static const QRegularExpression kPlain(QStringLiteral(R"(^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]*)$)"));
    // Here a leading dot needs a digit after it, unlike in the plain form: "." and ".5e" pass,
    // ".e5" does not.
    static const QRegularExpression kExponent(
        QStringLiteral(R"(^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)[eE][+-]?[0-9]*$)"));
    if (text.isEmpty() || text == QLatin1String("+") || text == QLatin1String("-")) {
        return true;
    }
    // In these patterns $ also matches just before a final line break, so "1\n" would pass without
    // this test.
    if (text.contains(u'\n') || text.contains(u'\r')) {
        return false;
    }
    return kPlain.match(text).hasMatch() || kExponent.match(text).hasMatch();
}

} // namespace mirt::properties
