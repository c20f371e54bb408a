#pragma once

#include "ui_kit/anchored_dropdown_field_base.h"
#include "ui_kit/app_anchored_dropdown_entry_resolver.h"
#include "ui_kit/app_anchored_dropdown_overlay.h"
#include "ui_kit/desktop_ui_tokens.h"
#include "ui_kit/inline_form_dropdown_content.h"

#include <QPointer>
#include <functional>
#include <optional>

namespace mirt::ui_kit {

// A choice field of a form: shows the label of the chosen entry (or the hint) and opens its
// anchored list of `entries` on a click, Enter or Space. A pick calls onChanged, also when it
// repeats the current value; the caller then sets the new value.
template <typename T> class AppAnchoredDropdownField final : public AnchoredDropdownFieldBase {
public:
    using Entry = AppAnchoredDropdownEntry<T>;

    explicit AppAnchoredDropdownField(QWidget* parent = nullptr) : AnchoredDropdownFieldBase(parent)
    {
        refresh();
    }

    void setEntries(QList<Entry> entries)
    {
        m_entries = std::move(entries);
        refresh();
    }
    void setValue(std::optional<T> value)
    {
        m_value = std::move(value);
        refresh();
    }
    void setOnChanged(std::function<void(const T&)> onChanged)
    {
        m_onChanged = std::move(onChanged);
        refreshFocusPolicy();
    }
    void setHintText(const QString& hint)
    {
        InlineFormDropdownDecoration decoration = this->decoration();
        decoration.hintText = hint;
        setDecoration(std::move(decoration));
        refresh();
    }

    [[nodiscard]] const QList<Entry>& entries() const { return m_entries; }
    [[nodiscard]] const std::optional<T>& value() const { return m_value; }
    [[nodiscard]] bool isInteractive() const override { return isEnabled() && m_onChanged; }

protected:
    void openMenu(bool byKeyboard) override { (void)openList(byKeyboard); }

private:
    void refresh()
    {
        if (m_value && AppAnchoredDropdownEntryResolver::contains(m_entries, *m_value)) {
            setContent(AppAnchoredDropdownEntryResolver::labelFor(m_entries, *m_value), false);
        } else {
            setContent(InlineFormDropdownContent::resolveDisplayText(decoration().hintText,
                                                                     QString(), QString()),
                       true);
        }
        refreshFocusPolicy();
    }

    QCoro::Task<> openList(bool byKeyboard)
    {
        claimFocus();
        co_await pickFromMenu(m_entries, byKeyboard, m_value, m_onChanged);
    }

    QList<Entry> m_entries;
    std::optional<T> m_value;
    std::function<void(const T&)> m_onChanged;
};

} // namespace mirt::ui_kit
