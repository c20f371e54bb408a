#pragma once

#include "ui_kit/app_theme.h"

#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace mirt::ui_kit {

class ElidedLabel;

struct AdaptiveModalScaffoldOptions {
    // The page's own leading button; none shows a back button on nested pages when
    // `showBackButton` is set.
    QToolButton* leading = nullptr;
    QList<QWidget*> actions;
    // None: the form padding of modal pages.
    std::optional<QMarginsF> contentPadding;
    bool scrollable = true;
    bool fillHeight = false;
    bool showBackButton = true;
    double actionSpacing = 8;
};

// The layout of a page inside an adaptive modal: a 52-pixel title bar (back or leading button,
// title, trailing actions) over a body that scrolls.
class AdaptiveModalScaffold final : public QWidget {
    Q_OBJECT
public:
    AdaptiveModalScaffold(const QString& title, QWidget* body,
                          AdaptiveModalScaffoldOptions options = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QWidget* body() const { return m_body; }
    [[nodiscard]] QToolButton* leadingButton() const { return m_leading; }
    [[nodiscard]] QMarginsF contentPadding() const { return m_contentPadding; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTitleRow();

    AdaptiveModalScaffoldOptions m_options;
    AppTheme m_theme;
    QMarginsF m_contentPadding;
    QWidget* m_titleBar = nullptr;
    QHBoxLayout* m_titleRow = nullptr;
    ElidedLabel* m_title = nullptr;
    QPointer<QToolButton> m_leading;
    QWidget* m_body = nullptr;
    QWidget* m_bodyFrame = nullptr;
    QScrollArea* m_scroll = nullptr;
    bool m_titleRowBuilt = false;
};

} // namespace mirt::ui_kit
