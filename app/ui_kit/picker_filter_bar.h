#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

namespace mirt::ui_kit {

// The filter row on top of a picker, 48 pixels high: an optional close button, the filter
// field (borderless, in the medium title text) and an optional trailing view, between the
// workspace toolbar's leading and trailing insets. Enter in the field submits.
class PickerFilterBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    struct Options {
        QString hintText;
        bool showCloseButton = false;
        std::function<void()> onClose;
        std::function<void()> onSubmitted;
        QWidget* trailing = nullptr;
        // The leading and trailing widths; the workspace toolbar's insets when absent.
        std::optional<double> leadingInset;
        std::optional<double> trailingInset;
    };

    explicit PickerFilterBar(Options options, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QToolButton* closeButton() const { return m_close; }

private:
    QLineEdit* m_field;
    QToolButton* m_close = nullptr;
};

} // namespace mirt::ui_kit
