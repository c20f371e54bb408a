/*
 * Resolves nested Markdown node kinds to one character format. The light and dark themes are
 * shared by the whole process, while each instance caches the formats it has resolved. Themes
 * should be in place before formats are asked for, since without one the base format is returned
 * and cached.
 */
#include "editor/highlight_style.h"

#include "editor/highlight_text_style_parser.h"
#include "platform/logging.h"

#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

namespace mirt::editor {

namespace {

Q_LOGGING_CATEGORY(lcMdStyles, "vesko.editor.md_styles")

constexpr int kParagraphKind = 11;

// An empty slot means not loaded yet; a slot holding an empty configuration means that loading was
// tried and found nothing usable.
std::optional<HighlightTextStyleConfig>& themeSlot(ui_kit::AppBrightness brightness)
{
    static std::optional<HighlightTextStyleConfig> light;
    static std::optional<HighlightTextStyleConfig> dark;
    return brightness == ui_kit::AppBrightness::dark ? dark : light;
}

HighlightTextStyleConfig loadThemeFile(const QString& documentsRoot,
                                       ui_kit::AppBrightness brightness)
{
    const QString path = documentsRoot + QStringLiteral("/cache/markdown-theme/atom-one-") +
                         (brightness == ui_kit::AppBrightness::dark ? u"dark"_qs : u"light"_qs) +
                         QStringLiteral(".yaml");
    try {
        if (documentsRoot.isEmpty() || !QFileInfo::exists(path))
            return {};
        return HighlightTextStyleParser::parseFromFile(path);
    } catch (const std::exception& error) {
        qCWarning(lcMdStyles).noquote() << "Markdown theme unreadable:" << path << error.what();
        return {};
    }
}

} // namespace

void HighlightStyle::loadMdStyles(const QString& documentsRoot)
{
    for (const auto brightness : {ui_kit::AppBrightness::light, ui_kit::AppBrightness::dark}) {
        // A filled slot is kept, so a theme set beforehand wins and a later call with another root
        // changes nothing.
        if (!themeSlot(brightness))
            themeSlot(brightness) = loadThemeFile(documentsRoot, brightness);
    }
    qCDebug(lcMdStyles).noquote() << "Markdown 样式配置加载完成";
}

const std::optional<HighlightTextStyleConfig>& HighlightStyle::theme(ui_kit::AppBrightness brightness)
{
    return themeSlot(brightness);
}

void HighlightStyle::setTheme(ui_kit::AppBrightness brightness,
                              std::optional<HighlightTextStyleConfig> config)
{
    themeSlot(brightness) = std::move(config);
}

QTextCharFormat HighlightStyle::resolveStyleFromTagValues(const QList<int>& tagValues,
                                                          const void* codeTheme,
                                                          const QTextCharFormat& baseStyle,
                                                          ui_kit::AppBrightness brightness)
{
    // Paragraph kinds are dropped before the lookup, so [11, 3] and [3] share one cache entry and
    // a paragraph adds no style of its own.
    QList<int> tags;
    tags.reserve(tagValues.size());
    for (const int tag : tagValues) {
        if (tag != kParagraphKind)
            tags.append(tag);
    }
    // The key takes in only the number of properties of the base format, so different formats can
    // share a bucket; the full comparison below tells them apart.
    const size_t key = qHashMulti(0, qHashRange(tags.begin(), tags.end()),
                                  reinterpret_cast<quintptr>(codeTheme), int(brightness),
                                  baseStyle.properties().size());
    auto bucket = m_cache.find(key);
    if (bucket != m_cache.end()) {
        for (const Entry& entry : bucket->second) {
            if (entry.tags == tags && entry.codeTheme == codeTheme &&
                entry.brightness == brightness && entry.base == baseStyle)
                return entry.resolved;
        }
    }

    std::optional<QTextCharFormat> accumulated = baseStyle;
    const std::optional<HighlightTextStyleConfig>& config = themeSlot(brightness);
    for (const int tag : tags) {
        // Kinds outside the enumeration are skipped before the cast.
        if (tag < 0 || tag >= core_bridge::kMdNodeTypeCount || !config)
            continue;
        // Each merge builds on the result of the enclosing kinds; one that yields nothing leaves
        // that result as it was.
        if (auto merged = config->mergeHighlightStyle(accumulated, core_bridge::MdNodeType(tag)))
            accumulated = std::move(merged);
    }

    // Tested before inserting, so the cache grows to 256 entries; the next miss empties it and
    // starts again at one.
    if (m_cacheSize > kMaxCacheEntries) {
        m_cache.clear();
        m_cacheSize = 0;
    }
    m_cache[key].push_back({tags, codeTheme, baseStyle, brightness, *accumulated});
    ++m_cacheSize;
    return *accumulated;
}

} // namespace mirt::editor
