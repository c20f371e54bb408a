/*
 * Turns the untyped values that a concrete store returns from read() into typed answers, or none
 * when the kind does not fit. Numbers and booleans are also parsed from text, since some stores
 * keep only strings. Other conversions are refused rather than left to QVariant, whose own rules
 * are looser.
 */
#include "platform/preferences_store.h"

namespace mirt::platform {

// No number is turned into text: a stored integer 42 gives none here.
std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    const auto value = read(key);
    if (!value || value->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value->toString();
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    const auto value = read(key);
    if (!value) {
        return std::nullopt;
    }
    const int type = value->typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong) {
        return value->toLongLong();
    }
    // The whole text must be an integer within 64 bits: "42" gives 42, while "4.5" and "abc" give
    // none. A stored double is refused too, so nothing is rounded.
    if (type == QMetaType::QString) {
        bool ok = false;
        const qint64 number = value->toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const
{
    const auto value = read(key);
    if (!value) {
        return std::nullopt;
    }
    const int type = value->typeId();
    // Integers are accepted as well, but beyond 2^53 in magnitude they may lose precision as
    // doubles.
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong) {
        return value->toDouble();
    }
    if (type == QMetaType::QString) {
        bool ok = false;
        const double number = value->toString().toDouble(&ok);
        return ok ? std::optional<double>(number) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    const auto value = read(key);
    if (!value) {
        return std::nullopt;
    }
    if (value->typeId() == QMetaType::Bool) {
        return value->toBool();
    }
    if (value->typeId() == QMetaType::QString) {
        const QString text = value->toString();
        // The match is exact and case-sensitive: "True" and "1" both give none.
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const
{
    const auto value = read(key);
    if (!value) {
        return std::nullopt;
    }
    switch (value->typeId()) {
    case QMetaType::QStringList:
        return value->toStringList();
    case QMetaType::QVariantList: {
        QStringList texts;
        for (const QVariant& entry : value->toList()) {
            // A single entry that is not text rejects the list, instead of being skipped or
            // converted.
            if (entry.typeId() != QMetaType::QString) {
                return std::nullopt;
            }
            texts.append(entry.toString());
        }
        return texts;
    }
    case QMetaType::QString:
        // A one-entry list flattened to "a" comes back as a list holding "a"; a value written by
        // setString() reads the same way.
        return QStringList{value->toString()};
    default:
        // An INI file keeps an empty list as an invalid value.
        return value->isValid() ? std::nullopt : std::optional<QStringList>(QStringList{});
    }
}

} // namespace mirt::platform
