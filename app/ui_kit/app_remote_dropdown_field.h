/*
 * Implements a dropdown field that runs its loader on every opening. openMenu() starts a coroutine
 * that marks the field as loading, awaits the entries, clears the mark and passes them to the base
 * class's menu. The setters that affect the text end in refresh(), which works out what to show
 * from the value, its label, the known entries and the loading state. Since the field can be
 * destroyed during the wait, the coroutine checks a guarded pointer before touching it again.
 */
#pragma once

#include "ui_kit/anchored_dropdown_field_base.h"
#include "ui_kit/app_anchored_dropdown_entry_resolver.h"
#include "ui_kit/app_anchored_dropdown_overlay.h"
#include "ui_kit/desktop_ui_tokens.h"
#include "ui_kit/inline_form_dropdown_content.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

namespace mirt::ui_kit {

// A choice field whose entries are fetched every time it opens: it shows a progress ring
// (and `loadingText`, when given) while loading and ignores clicks meanwhile; an empty answer
// opens nothing. The label of the current value comes from `valueLabel`, else from the
// entries known beforehand.
template <typename T> class AppRemoteDropdownField final : public AnchoredDropdownFieldBase {
public:
    using Entry = AppAnchoredDropdownEntry<T>;
    using Loader = std::function<QCoro::Task<QList<Entry>>()>;

    explicit AppRemoteDropdownField(QWidget* parent = nullptr) : AnchoredDropdownFieldBase(parent)
    {
        refresh();
    }

    void setValue(std::optional<T> value, std::optional<QString> valueLabel = std::nullopt)
    {
        // Stores and redraws only; m_onChanged is not called for a value set from code.
        m_value = std::move(value);
        m_valueLabel = std::move(valueLabel);
        refresh();
    }
    void setCachedEntries(QList<Entry> entries)
    {
        m_cachedEntries = std::move(entries);
        refresh();
    }
    void setLoadEntries(Loader load) { m_load = std::move(load); }
    void setOnChanged(std::function<void(const T&)> onChanged) { m_onChanged = std::move(onChanged); }
    void setEmptyText(const QString& text)
    {
        m_emptyText = text;
        refresh();
    }
    void setLoadingText(const QString& text)
    {
        m_loadingText = text;
        refresh();
    }
    void setHintText(const QString& hint)
    {
        // Works on a copy of the current decoration, so its other settings survive the change of
        // hint.
        InlineFormDropdownDecoration decoration = this->decoration();
        decoration.hintText = hint;
        setDecoration(std::move(decoration));
        refresh();
    }
    // Shown over the whole field while not empty.
    void setTooltipText(const QString& text) { setToolTip(text); }

    [[nodiscard]] const std::optional<T>& value() const { return m_value; }
    // False from the start of a load until it ends, which keeps a second load from starting on a
    // click.
    [[nodiscard]] bool isInteractive() const override { return !isLoading(); }

    // The value's label: the caller's, trimmed, else the known entry's, else the empty text.
    [[nodiscard]] QString valueLabelText() const
    {
        if (!m_value)
            return m_emptyText;
        // A label of nothing but spaces counts as missing, and the search goes on in the known
        // entries.
        if (m_valueLabel && !m_valueLabel->trimmed().isEmpty())
            return m_valueLabel->trimmed();
        for (const Entry& entry : m_cachedEntries) {
            if (entry.value == *m_value)
                return entry.label;
        }
        return m_emptyText;
    }

protected:
    // Nothing awaits the task, so a loader failure has to be caught and logged inside it.
    void openMenu(bool byKeyboard) override { (void)loadAndOpen(byKeyboard); }

private:
    void refresh()
    {
        const QString label = valueLabelText();
        // Without a loading text the field keeps showing its usual text during a load.
        if (isLoading() && !m_loadingText.isEmpty()) {
            setContent(m_loadingText, true);
            return;
        }
        // The flag is true while loading or when the label is empty. A set m_emptyText fills the
        // label even without a value, so the flag is then false once loading is over.
        setContent(InlineFormDropdownContent::resolveDisplayText(decoration().hintText,
                                                                 m_emptyText, label),
                   isLoading() || label.isEmpty());
    }

    void setLoadingState(bool loading)
    {
        // Has to come before refresh(), which reads isLoading() to pick the text.
        setLoading(loading);
        refresh();
    }

    QCoro::Task<> loadAndOpen(bool byKeyboard)
    {
        QPointer<AnchoredDropdownFieldBase> self(this);
        claimFocus();
        setLoadingState(true);
        // Serves this one menu; m_cachedEntries keeps what the caller set. With no loader the list
        // stays empty and no menu opens.
        QList<Entry> entries;
        try {
            if (m_load)
                entries = co_await m_load();
        } catch (...) {
            logFailure("Loading dropdown options failed:", std::current_exception());
            // The field may have gone before the loader failed, so its state is reset only if it
            // still exists.
            if (self)
                setLoadingState(false);
            co_return;
        }
        // The first step after the wait: a destroyed field must not have its members touched
        // below.
        if (!self)
            co_return;
        // Cleared before the menu opens, so the field shows its value, not the loading text, while
        // the user picks.
        setLoadingState(false);
        if (entries.isEmpty())
            co_return;
        co_await pickFromMenu(entries, byKeyboard, m_value, m_onChanged);
    }

    std::optional<T> m_value;
    std::optional<QString> m_valueLabel;
    QList<Entry> m_cachedEntries;
    Loader m_load;
    std::function<void(const T&)> m_onChanged;
    QString m_emptyText;
    QString m_loadingText;
};

} // namespace mirt::ui_kit
