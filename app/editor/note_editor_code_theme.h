#pragma once

#include "ui_kit/app_theme.h"

#include <QHash>
#include <QString>
#include <QTextCharFormat>

namespace mirt::editor {

// A code theme: highlighter class names ("keyword", "string", "title.class_" for a scope and
// its sub-scope) to character formats, with "root" for the code itself and "code_block" the
// same as "root".
using CodeThemeMap = QHash<QString, QTextCharFormat>;

// The note editor's code themes, Atom One Light and Atom One Dark.
[[nodiscard]] CodeThemeMap buildNoteEditorCodeThemeMap(ui_kit::AppBrightness brightness);
// Built once per process; the same object on every call, so a rebuild of the editor that hands
// them over again keeps its code colourer and caches.
[[nodiscard]] const CodeThemeMap& cachedNoteEditorCodeThemeLight();
[[nodiscard]] const CodeThemeMap& cachedNoteEditorCodeThemeDark();

} // namespace mirt::editor
