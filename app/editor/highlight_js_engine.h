#pragma once

#include "editor/code_highlight_run.h"
#include "editor_engine/model/change_notifier.h"

#include <QHash>
#include <QJSValue>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

class QJSEngine;

namespace mirt::editor {

// The process-wide source-code highlighter: highlight.js (compiled into the resources) in one
// JavaScript engine on the GUI thread, with every grammar of the language table registered
// once. Loading takes tens of milliseconds, so it runs in small steps on the event loop after
// whoever first needs it asked; until then nothing is highlighted and no paint waits.
class HighlightJsEngine final {
public:
    enum class State { cold, loading, ready, failed };

    static HighlightJsEngine& instance();

    [[nodiscard]] State state() const;
    // Starts loading in steps on the event loop; does nothing once started.
    void warmUp();
    // Finishes loading now (tests and benchmarks); true when ready.
    bool warmUpNow();
    // Told when loading has ended, ready or failed.
    void addStateListener(const engine::Listener& listener) { m_stateNotifier.addListener(listener); }
    void removeStateListener(const engine::Listener& listener)
    {
        m_stateNotifier.removeListener(listener);
    }

    // The scoped stretches of `code` under a registered grammar; none before the engine is
    // ready or when the highlighter fails on it. A grammar's first use also compiles it.
    [[nodiscard]] std::optional<CodeHighlightRuns> highlight(const QString& code,
                                                             const QString& grammar);
    [[nodiscard]] bool isCompiled(const QString& grammar) const
    {
        return m_compiled.contains(grammar);
    }

    // Highlighting that paints wait for stops at this much time per step of the event loop.
    [[nodiscard]] bool withinFrameBudget() const { return m_frameSpentNs < m_frameBudgetNs; }
    void setFrameBudgetNs(qint64 budget) { m_frameBudgetNs = budget; }
    static constexpr qint64 kFrameBudgetNs = 4'000'000;

    // How often the highlighter ran, and how often each grammar was registered (tests).
    [[nodiscard]] int highlightCount() const { return m_highlightCount; }
    [[nodiscard]] const QHash<QString, int>& registrations() const { return m_registrations; }

private:
    HighlightJsEngine() = default;
    void scheduleStep();
    void loadStep();
    bool loadCore();
    bool registerGrammar(const QString& grammar);
    void finish(State state);
    void charge(qint64 nanoseconds);
    [[nodiscard]] QJSValue evaluateModule(const QString& resource);

    QPointer<QJSEngine> m_engine;
    State m_state = State::cold;
    QJSValue m_hljs;
    QJSValue m_highlightFn;
    int m_nextGrammar = 0;
    QSet<QString> m_compiled;
    QSet<QString> m_failedGrammars;
    QHash<QString, int> m_registrations;
    engine::ChangeNotifier m_stateNotifier;
    qint64 m_frameSpentNs = 0;
    qint64 m_frameBudgetNs = kFrameBudgetNs;
    bool m_frameResetQueued = false;
    int m_highlightCount = 0;
};

} // namespace mirt::editor
