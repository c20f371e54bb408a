#pragma once

#include <QString>

namespace mirt::editor {

// The editor's own font names, mapped onto faces the system ships: the monospace face of
// Markdown code and markers ("Fira Code Markdown"), the wide code face ("Iosevka") and the face
// of coloured code blocks ("Source Code Pro").
class MarkdownFonts final {
public:
    static constexpr auto kMonospaceFamily = "Fira Code Markdown";
    static constexpr auto kWideCodeFamily = "Iosevka";

    // Registers the substitutions once per process; later calls do nothing.
    static void install();
};

} // namespace mirt::editor
