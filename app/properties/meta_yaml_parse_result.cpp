/*
 * Builds the possible outcomes of a parse and their log text. Success is the absence of an error
 * kind, so both failure factories set one and leave the map an empty object.
 */
#include "properties/meta_yaml_parse_result.h"

namespace mirt::properties {

MetaYamlParseResult MetaYamlParseResult::ok(nlohmann::ordered_json map)
{
    MetaYamlParseResult result;
    result.m_map = std::move(map);
    return result;
}

MetaYamlParseResult MetaYamlParseResult::error(MetaYamlParseErrorKind kind, std::optional<QString> detail)
{
    MetaYamlParseResult result;
    result.m_kind = kind;
    result.m_detail = std::move(detail);
    return result;
}

MetaYamlParseResult MetaYamlParseResult::refused(const vesko::yaml::YamlRefusal& refusal)
{
    // Goes through error() so that kind and detail are set as for other failures, then adds the
    // structured refusal.
    MetaYamlParseResult result = error(MetaYamlParseErrorKind::refused, QString::fromStdString(refusal.reason()));
    result.m_refusal = refusal;
    return result;
}

QString MetaYamlParseResult::toString() const
{
    if (isOk()) {
        return QStringLiteral("MetaYamlParseResult.ok(map: %1)").arg(QString::fromStdString(m_map.dump()));
    }
    // Indexed by the enum's value, so the order must match MetaYamlParseErrorKind. m_kind is set
    // here, since isOk() returned above.
    static const char* const kNames[] = {"syntax", "rootNotObject", "notJsonCompatible", "refused"};
    return QStringLiteral("MetaYamlParseResult.error(kind: %1, detail: %2)")
        .arg(QLatin1String(kNames[static_cast<int>(*m_kind)]), m_detail.value_or(QStringLiteral("null")));
}

} // namespace mirt::properties
