#pragma once

#include "commands/template_session_manager.h"
#include "editor_tools/templates/expanded_template.h"
#include "editor_tools/templates/template_session_state_notifier.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::editor_tools {

// The template session of one open editor. Templates carry author holes ("${1}" or
// "{$1:label}") that become numbered placeholder tokens ("‹4›", "‹5:label›") in the note,
// renumbered above the note's highest placeholder so that numbers stay unique. The session
// tracks the note's placeholders and the current one, and moves, selects and removes them.
// Every text change it makes is one undo step of the editor.
class TemplateSessionManager final : public commands::TemplateSessionManager {
public:
    using Adapter = commands::CodeLineEditingControllerAdapter;

    TemplateSessionManager() = default;
    TemplateSessionManager(const TemplateSessionManager&) = delete;
    TemplateSessionManager& operator=(const TemplateSessionManager&) = delete;

    // Text functions.
    [[nodiscard]] static ExpandedTemplate expandTemplate(const QString& source,
                                                         const QString& noteText);
    // The highest placeholder number of the text; 0 without one.
    [[nodiscard]] static int64_t maxPlaceholderId(const QString& text);
    [[nodiscard]] static QList<TemplateHole> scanTemplateHoles(const QString& text);
    // A labelled placeholder whose label spans lines; the editor's own keys act on it.
    [[nodiscard]] static bool isBlockHole(const TemplateHole& hole, const QString& text);
    // text[start, end) is exactly one placeholder token.
    [[nodiscard]] static bool isCompletePlaceholderSpan(const QString& text, int start, int end);
    [[nodiscard]] static bool selectionCoversHole(const engine::TextSelection& selection,
                                                  const TemplateHole& hole);
    [[nodiscard]] static bool selectionInHoleSpan(const engine::TextSelection& selection,
                                                  const TemplateHole& hole);
    // Indices sorted by (number, start): the order of navigation.
    [[nodiscard]] static QList<int> sortedHoleIndices(const QList<TemplateHole>& holes);
    [[nodiscard]] static std::optional<int> holeIndexAfterId(const QList<TemplateHole>& holes,
                                                             int64_t id);
    [[nodiscard]] static std::optional<int> holeIndexBeforeId(const QList<TemplateHole>& holes,
                                                              int64_t id);

    // The session.
    [[nodiscard]] const TemplateSessionState& state() const { return *m_state.state(); }
    [[nodiscard]] TemplateSessionStateNotifier& stateNotifier() { return m_state; }
    [[nodiscard]] const QString& lastScannedText() const { return m_lastScannedText; }

    [[nodiscard]] bool hasPlaceholders() const override;
    [[nodiscard]] bool isActive() const override;
    void applyTemplateAtSelection(Adapter& adapter, const QString& templateText,
                                  const std::optional<QString>& linePrefix,
                                  bool useNumberedPrefix) override;
    // As applyTemplateAtSelection; answers the selection it set.
    engine::TextSelection insertTemplate(Adapter& adapter, const QString& templateText,
                                         const std::optional<QString>& linePrefix,
                                         bool useNumberedPrefix);
    void next(Adapter& adapter) override;
    void prev(Adapter& adapter) override;
    void removePlaceholders(Adapter& adapter) override;
    [[nodiscard]] bool canNextAtCursor(const engine::TextSelection& selection) const override;

    // Brings the session up to date with the note text; the editing model calls it after every
    // text change.
    void refreshSessionFromText(const QString& text);
    // Makes placeholder `index` current and selects it (a selection change, no undo step).
    void jumpToHole(Adapter& adapter, int index);
    // A selection covering one placeholder exactly makes it current.
    void updateCurrentIndexFromSelection(const engine::TextSelection& selection);
    // Makes placeholder `index` current (an index outside the list keeps the anchor).
    void makeCurrent(int index);
    // Forgets the note: another note is being loaded.
    void reset();
    void dispose();

private:
    engine::TextSelection applyHoleTemplate(Adapter& adapter, const QString& source);
    engine::TextSelection applyLinePrefixTemplate(Adapter& adapter,
                                                  const std::optional<QString>& linePrefix,
                                                  bool useNumberedPrefix);
    void navigate(Adapter& adapter, bool forward);
    [[nodiscard]] TemplateSessionStatePtr stateForIndex(const QList<TemplateHole>& holes,
                                                        int index) const;

    TemplateSessionStateNotifier m_state;
    QString m_lastScannedText;
};

} // namespace mirt::editor_tools
