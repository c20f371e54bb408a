#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace mirt::ui_kit {

class SettingsSwitch;

// A settings row with a switch: the title and optional subtitle on a touch surface that takes
// the remaining width, then the switch. A tap on the text does exactly what a tap on the
// switch does: the change action gets the negated value.
class SettingsSwitchListTile final : public QWidget {
    Q_OBJECT
public:
    SettingsSwitchListTile(const QString& title, std::optional<QString> subtitle, bool value,
                           std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    void setValue(bool value);
    [[nodiscard]] bool value() const { return m_value; }
    [[nodiscard]] SettingsSwitch* switchButton() const { return m_switch; }
    [[nodiscard]] QWidget* textArea() const { return m_textArea; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void flip();

    QWidget* m_textArea = nullptr;
    QLabel* m_title = nullptr;
    SettingsSwitch* m_switch = nullptr;
    std::function<void(bool)> m_onChanged;
    bool m_value = false;
};

} // namespace mirt::ui_kit
