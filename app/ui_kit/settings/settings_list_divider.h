#pragma once

#include <QWidget>

namespace mirt::ui_kit {

// The line between settings rows: 1 pixel high in the theme's divider colour.
class SettingsListDivider final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsListDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mirt::ui_kit
