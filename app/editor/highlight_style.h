#pragma once

#include "editor/highlight_text_style_config.h"
#include "ui_kit/app_theme.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <optional>
#include <unordered_map>
#include <vector>

namespace mirt::editor {

// Turns the stack of Markdown node kinds around a stretch of text into its character format,
// from the light or dark theme read at start-up, with a small cache per highlighter.
class HighlightStyle final {
public:
    // Reads both themes from "<documentsRoot>/cache/markdown-theme/atom-one-{light,dark}.yaml";
    // a theme that is missing or fails to read stays empty for the session.
    static void loadMdStyles(const QString& documentsRoot);
    // The loaded theme of a brightness, none before the load.
    [[nodiscard]] static const std::optional<HighlightTextStyleConfig>&
    theme(ui_kit::AppBrightness brightness);
    // Replaces a theme; for start-up and tests.
    static void setTheme(ui_kit::AppBrightness brightness,
                         std::optional<HighlightTextStyleConfig> config);

    // The format of a stretch whose node kinds are `tagValues`, outermost first. `codeTheme`
    // only keys the cache, so that another code theme gives fresh formats.
    [[nodiscard]] QTextCharFormat resolveStyleFromTagValues(const QList<int>& tagValues,
                                                            const void* codeTheme,
                                                            const QTextCharFormat& baseStyle,
                                                            ui_kit::AppBrightness brightness);

    [[nodiscard]] int cacheSize() const { return m_cacheSize; }

    static constexpr int kMaxCacheEntries = 255;

private:
    struct Entry {
        QList<int> tags;
        const void* codeTheme = nullptr;
        QTextCharFormat base;
        ui_kit::AppBrightness brightness = ui_kit::AppBrightness::light;
        QTextCharFormat resolved;
    };
    std::unordered_map<size_t, std::vector<Entry>> m_cache;
    int m_cacheSize = 0;
};

} // namespace mirt::editor
