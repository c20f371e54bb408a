#pragma once

#include "editor_engine/model/change_notifier.h"
#include "publish/logs/publish_log_timer.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;

namespace mirt::engine {
class CodeFindController;
class CodeLineEditingController;
} // namespace mirt::engine

namespace mirt::publish {

// The strip under the log editor: a search field bound to the editor's find input, the match
// position, and previous and next buttons. Typing searches 300 ms after the last key; emptying
// the field clears at once. Escape with text clears it; Escape in an empty field is left to the
// modal as a request to close it.
class PublishPreviewLogFindBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDelay{300};
    static constexpr int kMaxFieldWidth = 300;

    PublishPreviewLogFindBar(engine::CodeFindController& findController,
                             engine::CodeLineEditingController& editController,
                             const PublishLogTimer::Factory& timers, QWidget* parent = nullptr);
    ~PublishPreviewLogFindBar() override;

    [[nodiscard]] QLineEdit* searchField() const { return m_field; }
    [[nodiscard]] QLabel* matchLabel() const { return m_matchLabel; }
    [[nodiscard]] QToolButton* previousButton() const { return m_previous; }
    [[nodiscard]] QToolButton* nextButton() const { return m_next; }
    // "3/12", or "0/0" without matches.
    [[nodiscard]] QString matchLabelText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onLocalInputChanged();
    void applySearchToController();
    void onFindControllerInputChanged();
    void clearSearchKeepFocus();
    void onSubmitted();
    void navigateMatch(bool forward);
    void scrollToCurrentFindMatch();
    void focusFindInputSelected();
    void rebuild();
    void applyStyle();

    engine::CodeFindController& m_findController;
    engine::CodeLineEditingController& m_editController;
    std::unique_ptr<PublishLogTimer> m_searchTimer;
    QLineEdit* m_field = nullptr;
    QLabel* m_matchLabel = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    bool m_syncingInput = false;
    engine::Listener m_findListener;
    engine::Listener m_findInputListener;
    engine::Listener m_focusListener;
};

} // namespace mirt::publish
