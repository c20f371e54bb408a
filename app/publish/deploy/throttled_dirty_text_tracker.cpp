/*
 * Tells a callback when a field's trimmed text starts or stops differing from a saved baseline.
 * Each textChanged signal leads through onFieldChanged() to recompute(), which acts only when
 * m_dirty flips, and then to scheduleReport(), which calls back at once or after a delay. The one
 * timer in m_pending is shared by both kinds of report.
 */
#include "publish/deploy/throttled_dirty_text_tracker.h"

#include <QLineEdit>

namespace mirt::publish {

ThrottledDirtyTextTracker::ThrottledDirtyTextTracker(QLineEdit* field,
                                                     std::function<void(bool)> onDirtyChanged,
                                                     platform::Clock& clock)
    : m_field(field), m_onDirtyChanged(std::move(onDirtyChanged)), m_clock(clock)
{
    // The lambda captures this while the field is the context object, so a tracker that dies
    // before its field must disconnect, which the destructor does through dispose().
    m_connection = QObject::connect(field, &QLineEdit::textChanged, field,
                                    [this](const QString&) { onFieldChanged(); });
}

ThrottledDirtyTextTracker::~ThrottledDirtyTextTracker()
{
    dispose();
}

QString ThrottledDirtyTextTracker::current() const
{
    return m_field ? m_field->text().trimmed() : QString();
}

void ThrottledDirtyTextTracker::onFieldChanged()
{
    if (!m_paused) {
        recompute(true);
    }
}

void ThrottledDirtyTextTracker::recompute(bool report, bool immediate)
{
    const bool dirty = current() != m_baseline;
    if (!report) {
        m_dirty = dirty;
        return;
    }
    if (dirty == m_dirty) {
        return;
    }
    m_dirty = dirty;
    scheduleReport(immediate || dirty);
}

void ThrottledDirtyTextTracker::scheduleReport(bool immediate)
{
    // With "abc" saved, typing "abcd" reports dirty; deleting the "d" starts the 300 ms wait, and
    // another letter within it drops the waiting clean report here.
    m_pending.reset();
    if (immediate) {
        if (m_onDirtyChanged) {
            m_onDirtyChanged(m_dirty);
        }
        return;
    }
    m_pending = m_clock.startSingleShot(kSettleDelay, [this] {
        if (m_onDirtyChanged) {
            m_onDirtyChanged(m_dirty);
        }
    });
}

void ThrottledDirtyTextTracker::setBaseline(const QString& baseline, bool replaceText)
{
    m_baseline = baseline.trimmed();
    if (replaceText && m_field) {
        m_paused = true;
        if (m_field->text() != m_baseline) {
            m_field->setText(m_baseline);
        }
        m_paused = false;
        recompute(false);
    }
    // After a rewrite the silent recompute has already updated m_dirty, so this call reports a
    // flip only when the field was left as it was.
    recompute(true, true);
}

void ThrottledDirtyTextTracker::dispose()
{
    m_pending.reset();
    QObject::disconnect(m_connection);
}

} // namespace mirt::publish
