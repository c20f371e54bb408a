#pragma once

#include <QWidget>

namespace mirt::ui_kit {

// The trailing part of every settings row: a fixed 48 × 48 square that centres its child, so
// that titles and subtitles line up whatever sits on the right.
class SettingsListTileTrailingSlot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 48;

    // Takes ownership of `child` (none leaves the square empty).
    explicit SettingsListTileTrailingSlot(QWidget* child = nullptr, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* child() const { return m_child; }

private:
    QWidget* m_child = nullptr;
};

} // namespace mirt::ui_kit
