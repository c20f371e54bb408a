#pragma once
// Font family and fallback families on a character format: the format's family list holds the
// family first and its fallbacks after it.

#include <QString>
#include <QStringList>
#include <QTextCharFormat>

namespace mirt::editor {

inline constexpr auto kMarkdownMonospaceFamily = "Fira Code Markdown";

[[nodiscard]] QString formatFamily(const QTextCharFormat& format);
[[nodiscard]] QStringList formatFallback(const QTextCharFormat& format);
void setFormatFamily(QTextCharFormat& format, const QString& family, const QStringList& fallback);
// The format with the editor's monospace face, the format's own family first among the fallbacks.
[[nodiscard]] QTextCharFormat withMonospaceFamily(QTextCharFormat format);

} // namespace mirt::editor
