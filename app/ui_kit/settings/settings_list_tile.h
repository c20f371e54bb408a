#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;

namespace mirt::ui_kit {

class SettingsListDivider;
class SettingsListTileLeadingIcon;

struct SettingsListTileOptions {
    // Taken over by the row; none starts the title at the content inset.
    SettingsListTileLeadingIcon* leadingIcon = nullptr;
    QString title;
    std::optional<QString> subtitle;
    // Taken over by the row; normally a SettingsListTileTrailingSlot or one of its kinds.
    QWidget* trailing = nullptr;
    std::function<void()> onTap;
    bool enabled = true;
    bool divider = false;
    // None: the settings-row insets of the desktop tokens.
    std::optional<QMarginsF> contentInsets;
};

// One settings-style row: leading icon, title over an optional subtitle, and a trailing part,
// with a divider below when asked. The whole row is one touch surface with a short press
// highlight; a tap acts only while the row is enabled. A disabled row draws its texts in the
// on-surface colour at 38 % but leaves its icon and trailing part to the caller, and its
// trailing part stays usable.
class SettingsListTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDisabledOpacity = 0.38;
    static constexpr int kSplashMs = 200;
    static constexpr int kSubtitleGap = 4;

    explicit SettingsListTile(SettingsListTileOptions options, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const std::optional<QString>& subtitle);
    // A colour for the subtitle while enabled (none: on-surface-variant).
    void setSubtitleColor(std::optional<QColor> color);
    void setTileEnabled(bool enabled);
    // Replaces the trailing part (the old one is deleted).
    void setTrailing(QWidget* trailing);
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    [[nodiscard]] bool isTileEnabled() const { return m_enabled; }
    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QLabel* subtitleLabel() const { return m_subtitle; }
    [[nodiscard]] SettingsListTileLeadingIcon* leadingIcon() const { return m_leading; }
    [[nodiscard]] QWidget* trailing() const { return m_trailing; }
    [[nodiscard]] SettingsListDivider* divider() const { return m_divider; }
    [[nodiscard]] QColor titleColor() const;
    [[nodiscard]] QColor subtitleColor() const;
    // Strength of the press highlight, 0 when idle.
    [[nodiscard]] double splashLevel() const { return m_splash; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
    void startSplash();
    void activate();

    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    SettingsListTileLeadingIcon* m_leading = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPointer<QWidget> m_trailing;
    SettingsListDivider* m_divider = nullptr;
    std::function<void()> m_onTap;
    std::optional<QColor> m_subtitleColor;
    QVariantAnimation* m_splashAnimation = nullptr;
    double m_splash = 0;
    bool m_enabled = true;
    bool m_pressed = false;
    bool m_applying = false;
};

} // namespace mirt::ui_kit
