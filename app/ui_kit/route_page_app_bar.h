#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

namespace mirt::ui_kit {

class ElidedLabel;

struct RoutePageAppBarOptions {
    // Trailing actions, spaced like toolbar actions.
    QList<QWidget*> actions;
    // Show a back button when there is no `leading` and `onBack` is given.
    bool automaticallyImplyLeading = true;
    // The implied back button's action (the router's pop); none shows no back button.
    std::function<void()> onBack;
    QWidget* leading = nullptr;
    // Shown in the title's place instead of the text title (a two-line title, a search row).
    QWidget* titleWidget = nullptr;
    // Shown under the toolbar row (a tab bar, a search field).
    QWidget* bottom = nullptr;
    // None: the scheme's surface colour.
    std::optional<QColor> backgroundColor;
};

// The compact app bar of routed pages: a toolbar row of the workspace toolbar height with the
// title at the start (not centred), the leading inset before it and the trailing inset after
// the actions.
class RoutePageAppBar final : public QWidget {
    Q_OBJECT
public:
    RoutePageAppBar(const QString& title, RoutePageAppBarOptions options = {},
                    QWidget* parent = nullptr);

    void setTitle(const QString& title);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QWidget* leadingWidget() const { return m_leading; }
    // The widget given in place of the text title; null without one.
    [[nodiscard]] QWidget* titleWidget() const { return m_titleWidget; }
    [[nodiscard]] int toolbarHeight() const { return m_toolbarHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Sizes and colours from the current theme and window; runs again when the theme changes.
    void applyTheme();

    std::optional<QColor> m_backgroundOverride;
    QColor m_background;
    QWidget* m_toolbar = nullptr;
    ElidedLabel* m_title = nullptr;
    QPointer<QWidget> m_titleWidget;
    QPointer<QWidget> m_leading;
    // The implied back button, which the bar draws in the theme's colours.
    QPointer<QToolButton> m_backButton;
    QList<QWidget*> m_actions;
    int m_toolbarHeight = 0;
    bool m_applyingTheme = false;
};

// The app bar of a routed page, sized from the theme and window of `context`.
[[nodiscard]] RoutePageAppBar* buildRoutePageAppBar(QWidget* context, const QString& title,
                                                    RoutePageAppBarOptions options = {});
// The narrow home screen's bar: a route page bar that never implies a back button.
[[nodiscard]] RoutePageAppBar* buildPrimaryMobileAppBar(QWidget* context,
                                                        const QList<QWidget*>& actions,
                                                        QWidget* bottom = nullptr,
                                                        QWidget* leading = nullptr,
                                                        const QString& title = {});

} // namespace mirt::ui_kit
