#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

namespace mirt::spaces {

class SpaceNameField;

// The inline name field of the space settings, for a new name or a new space: the field, a
// cancel button and a save button, and an optional divider below. Save (Enter or the button)
// hands the trimmed name on when the rule accepts it and otherwise shows its message; the
// input stays until its owner removes it. Escape in the field cancels without closing the
// surrounding modal.
class SpaceNameInput final : public QWidget {
    Q_OBJECT
public:
    SpaceNameInput(const QString& initialName, bool showDivider, std::function<void()> onCancel,
                   std::function<void(const QString& name)> onSave, QWidget* parent = nullptr);

    [[nodiscard]] SpaceNameField* field() const { return m_field; }
    [[nodiscard]] QToolButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] QToolButton* saveButton() const { return m_save; }
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    SpaceNameField* m_field;
    QToolButton* m_cancel;
    QToolButton* m_save;
    bool m_showDivider;
    std::function<void()> m_onCancel;
    std::function<void(const QString&)> m_onSave;
    bool m_focused = false;
};

} // namespace mirt::spaces
