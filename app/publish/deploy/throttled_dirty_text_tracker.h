#pragma once

#include "platform/clock.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QLineEdit;

namespace mirt::publish {

// Whether a text field differs from its saved text, reported to a callback: becoming dirty at
// once, becoming clean only after kSettleDelay without a further change (so typing back to the
// saved text does not flicker the Save button).
class ThrottledDirtyTextTracker final {
public:
    static constexpr std::chrono::milliseconds kSettleDelay{300};

    ThrottledDirtyTextTracker(QLineEdit* field, std::function<void(bool dirty)> onDirtyChanged,
                              platform::Clock& clock);
    ~ThrottledDirtyTextTracker();
    ThrottledDirtyTextTracker(const ThrottledDirtyTextTracker&) = delete;
    ThrottledDirtyTextTracker& operator=(const ThrottledDirtyTextTracker&) = delete;

    // The saved text (trimmed); with replaceText the field shows it too.
    void setBaseline(const QString& baseline, bool replaceText);
    // The field's text, trimmed.
    [[nodiscard]] QString current() const;
    [[nodiscard]] bool isDirty() const { return m_dirty; }
    // Cancels the pending report and stops listening to the field.
    void dispose();

private:
    void onFieldChanged();
    void recompute(bool report, bool immediate = false);
    void scheduleReport(bool immediate);

    QPointer<QLineEdit> m_field;
    std::function<void(bool)> m_onDirtyChanged;
    platform::Clock& m_clock;
    QString m_baseline;
    bool m_dirty = false;
    bool m_paused = false;
    std::unique_ptr<platform::SingleShotTimer> m_pending;
    QMetaObject::Connection m_connection;
};

} // namespace mirt::publish
