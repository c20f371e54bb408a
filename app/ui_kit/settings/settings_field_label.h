#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

namespace mirt::ui_kit {

// A form field's label: the text, a "*" in the error colour when the field is required, and an
// info button when there is help to show. Read aloud as the text, with " (required)" after it
// for a required field.
class SettingsFieldLabel final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kRequiredMark = "*";
    static constexpr const char* kRequiredSuffix = " (required)";

    SettingsFieldLabel(const QString& text, bool required = false,
                       std::function<void()> onInfo = {}, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* textLabel() const { return m_text; }
    [[nodiscard]] QLabel* markLabel() const { return m_mark; }
    [[nodiscard]] QToolButton* infoButton() const { return m_info; }

private:
    QLabel* m_text = nullptr;
    QLabel* m_mark = nullptr;
    QToolButton* m_info = nullptr;
};

} // namespace mirt::ui_kit
