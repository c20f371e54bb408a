#pragma once

#include "editor_tools/find/find_replace_open_request.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::editor_tools {

class FindReplaceScreen;

// The find panel of narrow windows: a page of its own over the whole window that slides in
// from the right and goes back with its back button, Escape or the mouse's back button.
class FindReplaceRoutePage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 250;

    // Completes once the page has gone back.
    static QCoro::Task<void> show(FindReplaceOpenRequest request);

    FindReplaceRoutePage(const FindReplaceOpenRequest& request,
                         platform::PreferencesStore* preferences, QWidget* window);

    [[nodiscard]] FindReplaceScreen* screen() const { return m_screen; }
    // Publishes the session, stores the query and removes the page; once.
    void pop();

    // The slide is skipped while disabled (tests).
    static void setAnimationsEnabled(bool enabled);

signals:
    void popped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    FindReplaceScreen* m_screen = nullptr;
    bool m_popping = false;
};

} // namespace mirt::editor_tools
