/*
 * Converts between the install source and its text in JSON. name() and fromJson() must agree on
 * the words, so that what one writes the other reads back.
 */
#include "fonts/font_install_source.h"

#include "fonts/font_format_error.h"

namespace mirt::fonts {

namespace {

constexpr const char* kSupportedSources = "remote, local";

} // namespace

QString FontInstallSourceText::name(FontInstallSource source)
{
    return source == FontInstallSource::remote ? QStringLiteral("remote")
                                               : QStringLiteral("local");
}

FontInstallSource FontInstallSourceText::fromJson(const FontJson& object, const char* key)
{
    const auto it = object.find(key);
    // An absent member and an explicit null are treated alike; there is no default source.
    if (it == object.end() || it->is_null()) {
        throw FontFormatError(std::string("A value must be provided. Supported values: ") +
                              kSupportedSources);
    }
    const QString value = FontJsonFields::toText(*it, key);
    // The comparison is exact: "Remote" falls through to the error, which quotes the value found.
    if (value == QLatin1String("remote")) {
        return FontInstallSource::remote;
    }
    if (value == QLatin1String("local")) {
        return FontInstallSource::local;
    }
    throw FontFormatError("`" + value.toStdString() +
                          "` is not one of the supported values: " + kSupportedSources);
}

} // namespace mirt::fonts
