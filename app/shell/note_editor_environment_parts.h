#pragma once

#include <QPointer>
#include <functional>

class QWidget;

namespace mirt::editor {
class EditorStateNotifier;
class NoteEditorContent;
} // namespace mirt::editor
namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// The parts of a note editor screen's environment that the wide editor and the narrow note
// page build alike.
class NoteEditorEnvironmentParts final {
public:
    // The properties panel with the editor's outline on its outline tab.
    [[nodiscard]] static std::function<QWidget*(editor::EditorStateNotifier&)>
    propertiesPanel(QPointer<platform::ProviderContainer> container);

    // The touch accessory: formatting keys, the picture dialog of the asset tools and the
    // user's scripts on the Extended tab.
    [[nodiscard]] static std::function<QWidget*(editor::NoteEditorContent&, QWidget*)>
    touchAccessory(QPointer<platform::ProviderContainer> container);
};

} // namespace mirt::shell
