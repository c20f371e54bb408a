/*
 * Converts the theme catalogue between JSON and its structs, with strict type checks on reading.
 * The list reader hands each element to the theme reader, which uses small helpers for required
 * texts, optional texts and text lists. A mismatch throws through all of them, so a caller never
 * gets a partly read document. Writing needs no checks.
 */
#include "publish/themes/tarbek_theme.h"

#include <QJsonArray>

namespace mirt::publish {

namespace {

// Never returns, so the helpers can read on after a check without an else. A missing owner gives:
// theme catalogue: "owner" is missing.
[[noreturn]] void refuseThemeKey(const char* key, const char* what)
{
    throw ThemeCatalogueFormatError(std::string("theme catalogue: \"") + key + "\" " + what);
}

// An explicit null counts as present and is refused as not a string. An empty string is accepted.
QString requiredThemeText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        refuseThemeKey(key, "is missing");
    }
    if (!value.isString()) {
        refuseThemeKey(key, "is not a string");
    }
    return value.toString();
}

// Absent and null both mean no value, while an empty string stays a present value; callers that
// want to hide blanks must test for them.
std::optional<QString> optionalThemeText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        refuseThemeKey(key, "is not a string");
    }
    return value.toString();
}

// Absent and null both read as an empty list. Inside an array there is no such leniency: ["a",
// null] is refused as a whole.
QStringList themeTextList(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    if (!value.isArray()) {
        refuseThemeKey(key, "is not an array");
    }
    QStringList texts;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) {
            refuseThemeKey(key, "holds a value that is not a string");
        }
        texts.append(element.toString());
    }
    return texts;
}

QJsonValue optionalThemeJson(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Keys are read in this order, so with several faults the error names the first one met. Keys not
// listed here are ignored.
TarbekTheme TarbekTheme::fromJson(const QJsonObject& object)
{
    TarbekTheme theme;
    theme.name = requiredThemeText(object, "name");
    theme.owner = requiredThemeText(object, "owner");
    theme.version = requiredThemeText(object, "version");
    theme.description = optionalThemeText(object, "description");
    theme.cover = optionalThemeText(object, "cover");
    theme.demo = optionalThemeText(object, "demo");
    theme.screenshots = themeTextList(object, "screenshots");
    theme.downloadUrls = themeTextList(object, "download_urls");
    return theme;
}

// The result reads back through fromJson as an equal theme: null becomes an absent text again, and
// an empty list stays an empty array.
QJsonObject TarbekTheme::toJson() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("owner"), owner},
        {QStringLiteral("version"), version},
        {QStringLiteral("description"), optionalThemeJson(description)},
        {QStringLiteral("cover"), optionalThemeJson(cover)},
        {QStringLiteral("demo"), optionalThemeJson(demo)},
        {QStringLiteral("screenshots"), QJsonArray::fromStringList(screenshots)},
        {QStringLiteral("download_urls"), QJsonArray::fromStringList(downloadUrls)},
    };
}

// Unlike the lists inside a theme, this one must be present, and null is refused too. An empty
// array is valid and gives no themes. Document order is kept.
TarbekThemeListResponse TarbekThemeListResponse::fromJson(const QJsonObject& object)
{
    const QJsonValue value = object.value(QStringLiteral("themes"));
    if (value.isUndefined()) {
        refuseThemeKey("themes", "is missing");
    }
    if (!value.isArray()) {
        refuseThemeKey("themes", "is not an array");
    }
    TarbekThemeListResponse response;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject()) {
            refuseThemeKey("themes", "holds a value that is not an object");
        }
        response.themes.append(TarbekTheme::fromJson(element.toObject()));
    }
    return response;
}

QJsonObject TarbekThemeListResponse::toJson() const
{
    QJsonArray array;
    for (const TarbekTheme& theme : themes) {
        array.append(theme.toJson());
    }
    return QJsonObject{{QStringLiteral("themes"), array}};
}

} // namespace mirt::publish
