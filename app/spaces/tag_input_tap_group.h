#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace mirt::spaces {

// One group of widgets that count as one place for presses: the chip tag editor, its fields
// and its suggestions panel. Members carry the group's id in a widget property (a widget
// belongs to the group of its nearest marked ancestor); an application event filter reports a
// press that lands outside every member. The press itself goes on to its receiver.
class TagInputTapGroup final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kProperty = "mirtTagInputTapGroup";

    // Reports presses outside group `groupId` while `enabled`.
    TagInputTapGroup(quintptr groupId, std::function<void()> onOutsidePress,
                     QObject* parent = nullptr);
    ~TagInputTapGroup() override;

    // Marks `widget` (and what it holds) as a member of `groupId`.
    static void mark(QWidget* widget, quintptr groupId);
    // The group of `widget`'s nearest marked ancestor (itself included); 0 when none.
    [[nodiscard]] static quintptr groupOf(const QWidget* widget);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    [[nodiscard]] quintptr groupId() const { return m_groupId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    quintptr m_groupId;
    std::function<void()> m_onOutsidePress;
    bool m_enabled = true;
    // A press travels up the parents of its receiver; it is judged at its first receiver only.
    const QEvent* m_lastPress = nullptr;
    quint64 m_lastTimestamp = 0;
};

} // namespace mirt::spaces
