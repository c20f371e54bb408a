/*
 * Keeps the size as notifier state and mirrors it to the preference store under one key. The store
 * is fetched anew inside each try block, so a getter that throws is logged just like a failed read
 * or write.
 */
#include "editor/note_editor_font_size_notifier.h"

#include "platform/logging.h"
#include "platform/preferences_store.h"

#include <exception>

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcEditorFontSize, "mirt.editor.font_size")

NoteEditorFontSizeNotifier::NoteEditorFontSizeNotifier(
    std::function<platform::PreferencesStore&()> store)
    : m_store(std::move(store))
{
    // Set before loading, because load leaves the state alone when nothing usable is stored: "50"
    // becomes 20, while "abc" keeps 15.
    setState(NoteEditorFontSize::kDefault);
    load();
}

void NoteEditorFontSizeNotifier::load()
{
    try {
        if (const auto size =
                NoteEditorFontSize::fromStorage(m_store().getString(NoteEditorFontSize::kPreferenceKey)))
            setState(*size);
    } catch (...) {
        platform::Logging::logFailure(lcEditorFontSize(), QStringLiteral("read editor text size"),
                                      std::current_exception());
    }
}

void NoteEditorFontSizeNotifier::setFontSize(int size)
{
    const int clamped = NoteEditorFontSize::clamp(size);
    if (clamped != state())
        setState(clamped);
    // Written even when the size is unchanged, so choosing a size again can store it after an
    // earlier write failed.
    try {
        m_store().setString(NoteEditorFontSize::kPreferenceKey, QString::number(clamped));
    } catch (...) {
        platform::Logging::logFailure(lcEditorFontSize(), QStringLiteral("store editor text size"),
                                      std::current_exception());
    }
}

} // namespace mirt::editor
