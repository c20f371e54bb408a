#pragma once

#include "ui_kit/app_anchored_dropdown_overlay.h"
#include "ui_kit/desktop_ui_tokens.h"
#include "ui_kit/inline_form_dropdown_decoration.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace mirt::ui_kit {

// The drawn box and input handling shared by the dropdown fields: it shows a text (a value's
// label or a placeholder) and an arrow, opens its list on a click or on Enter/Space, closes
// it on a second click or Escape, and is drawn focused while it has focus or its list is open.
// The typed fields (AppAnchoredDropdownField, AppRemoteDropdownField) decide what opening does.
class AnchoredDropdownFieldBase : public QWidget {
    Q_OBJECT
public:
    explicit AnchoredDropdownFieldBase(QWidget* parent = nullptr);

    void setDecoration(InlineFormDropdownDecoration decoration);
    [[nodiscard]] const InlineFormDropdownDecoration& decoration() const { return m_decoration; }

    [[nodiscard]] const QString& displayText() const { return m_text; }
    [[nodiscard]] bool isPlaceholder() const { return m_placeholder; }
    [[nodiscard]] bool isMenuOpen() const { return m_menuOpen; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    // Whether clicks and keys act on the field.
    [[nodiscard]] virtual bool isInteractive() const = 0;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    // Shows the list (after loading, for remote fields); `byKeyboard` when Enter or Space
    // asked for it.
    virtual void openMenu(bool byKeyboard) = 0;

    void setContent(const QString& text, bool placeholder);
    void setMenuOpen(bool open);
    void setLoading(bool loading);
    // Takes the keyboard focus for the field (from whatever held it).
    void claimFocus();
    // Re-reads whether the field takes focus (after interactivity changed).
    void refreshFocusPolicy();
    static void logFailure(const char* what, const std::exception_ptr& failure);

    // Shows `entries` under the field and hands the pick to `onChanged`, read when the pick
    // arrives (it may be replaced meanwhile); the field then takes the focus back. The field
    // may be gone by the time the list closes.
    template <typename T>
    QCoro::Task<> pickFromMenu(const QList<AppAnchoredDropdownEntry<T>>& entries, bool byKeyboard,
                               const std::optional<T>& value,
                               const std::function<void(const T&)>& onChanged)
    {
        QPointer<AnchoredDropdownFieldBase> self(this);
        setMenuOpen(true);
        try {
            const auto pick = co_await AppAnchoredDropdownOverlay::show<T>(
                this, this, entries, byKeyboard, value, DesktopUiTokens::of(this));
            if (!self)
                co_return;
            if (pick && onChanged) {
                const auto changed = onChanged;
                changed(pick->value);
                if (!self)
                    co_return;
            }
        } catch (...) {
            logFailure("Dropdown failed:", std::current_exception());
            if (!self)
                co_return;
        }
        setMenuOpen(false);
        claimFocus();
    }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    [[nodiscard]] QColor targetTextColor() const;
    void animateTextColor();

    InlineFormDropdownDecoration m_decoration;
    QString m_text;
    bool m_placeholder = true;
    bool m_menuOpen = false;
    bool m_loading = false;
    bool m_hovered = false;
    bool m_pressed = false;
    // The colour last drawn, and where a running colour change started.
    QColor m_textColor;
    QColor m_colorFrom;
    double m_colorProgress = 1;
    double m_arrowTurn = 0;
    double m_spinAngle = 0;
    QVariantAnimation* m_colorAnimation;
    QVariantAnimation* m_arrowAnimation;
    QVariantAnimation* m_spinAnimation;
};

} // namespace mirt::ui_kit
