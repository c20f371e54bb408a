#pragma once

#include "ui_kit/settings/settings_list_tile_trailing_slot.h"

class QToolButton;

namespace mirt::ui_kit {

// A trailing square with a copy button: puts the text on the clipboard and then, if the
// button is still there, confirms with an info toast.
class SettingsCopyTrailing final : public SettingsListTileTrailingSlot {
    Q_OBJECT
public:
    SettingsCopyTrailing(QString text, QString confirmation, QWidget* parent = nullptr);

    [[nodiscard]] QToolButton* button() const;
    [[nodiscard]] const QString& text() const { return m_text; }

    // The button's work, for callers that copy without a press.
    void copy();

private:
    QString m_text;
    QString m_confirmation;
};

} // namespace mirt::ui_kit
