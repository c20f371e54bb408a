#pragma once

#include "editor_engine/model/text_selection.h"
#include "editor_tools/touch/clipboard_fingerprint.h"
#include "platform/notifier.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::editor_tools {

enum class PrimaryToolbarRightAction { copy, paste, undo };

[[nodiscard]] inline QString toString(PrimaryToolbarRightAction action)
{
    switch (action) {
    case PrimaryToolbarRightAction::copy:
        return QStringLiteral("PrimaryToolbarRightAction.copy");
    case PrimaryToolbarRightAction::paste:
        return QStringLiteral("PrimaryToolbarRightAction.paste");
    case PrimaryToolbarRightAction::undo:
        return QStringLiteral("PrimaryToolbarRightAction.undo");
    }
    return {};
}

// Decides the accessory row's last button: copy while text is selected, paste right after a
// note opens (until its first edit) and right after a return to the foreground with new
// pasteable clipboard content (until the next edit), undo otherwise.
class PrimaryToolbarRightActionController final : public platform::NotifierBase {
    Q_OBJECT
public:
    using Fingerprint = std::optional<ClipboardFingerprint>;
    // Reads the clipboard and calls back, perhaps later; none when it cannot be read.
    using ClipboardReader = std::function<void(std::function<void(Fingerprint)>)>;

    // `reader` empty: the system clipboard, read at once.
    explicit PrimaryToolbarRightActionController(ClipboardReader reader = {}, QObject* parent = nullptr);
    ~PrimaryToolbarRightActionController() override;

    [[nodiscard]] static ClipboardReader systemClipboardReader();

    void onNoteSessionStart(const QString& text);
    void onFirstFocusInSession();
    void onContentTextChanged(const QString& text);
    void syncUi(bool canUndo, const engine::TextSelection& selection);
    [[nodiscard]] PrimaryToolbarRightAction resolveAction(const engine::TextSelection& selection) const;
    void onRightPasteExecuted();
    void onAppLifecycleState(Qt::ApplicationState state);

    // The selection covers exactly one complete placeholder of the text.
    [[nodiscard]] static bool selectionBoundedByTemplateAnchors(const QString& text,
                                                                const engine::TextSelection& selection);

    [[nodiscard]] PrimaryToolbarRightAction action() const { return m_action; }
    [[nodiscard]] bool canUndo() const { return m_canUndo; }
    [[nodiscard]] bool isClipboardPasteable() const { return m_clipboardPasteable; }
    [[nodiscard]] bool isSessionPasteEligible() const { return m_sessionPasteEligible; }
    [[nodiscard]] bool isResumePasteEligible() const { return m_resumePasteEligible; }

private:
    void read(std::function<void(Fingerprint)> done);
    void refreshClipboard();

    ClipboardReader m_reader;
    QString m_baselineText;
    QString m_currentText;
    bool m_sessionPasteEligible = false;
    bool m_sessionEdited = false;
    bool m_resumePasteEligible = false;
    std::optional<QString> m_resumeText;
    bool m_firstFocusSeen = false;
    bool m_clipboardPasteable = false;
    Fingerprint m_backgroundFingerprint;
    std::optional<Qt::ApplicationState> m_lastLifecycleState;
    quint64 m_generation = 0;
    PrimaryToolbarRightAction m_action = PrimaryToolbarRightAction::undo;
    bool m_canUndo = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor_tools
