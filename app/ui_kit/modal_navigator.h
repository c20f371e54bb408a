#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace mirt::ui_kit {

// Names a nested page of a modal and carries its arguments.
struct ModalRouteSettings {
    QString name;
    QVariant arguments;
};

// Builds the page of a nested route; null for an unknown name.
using ModalRouteFactory = std::function<QWidget*(const ModalRouteSettings& settings)>;

// The page stack inside a modal: pages slide in from the right edge and out again, and the
// stack can go back one page at a time.
class ModalNavigator final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPushMs = 300;
    static constexpr int kPopMs = 250;

    ModalNavigator(ModalRouteFactory factory, QWidget* parent = nullptr);

    // Builds and shows the page of `name` on top; false when the factory knows no such page.
    bool pushNamed(const QString& name, const QVariant& arguments = {});
    [[nodiscard]] bool canPop() const { return m_pages.size() > 1; }
    // Removes the top page unless it is the only one.
    bool pop();
    [[nodiscard]] int depth() const { return int(m_pages.size()); }
    [[nodiscard]] QWidget* currentPage() const;
    [[nodiscard]] QString currentRouteName() const;

    // The navigator that holds `widget`, or null.
    [[nodiscard]] static ModalNavigator* of(const QWidget* widget);

    // Page transitions are skipped while disabled (tests and reduced motion).
    static void setAnimationsEnabled(bool enabled);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

signals:
    void pagesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Page {
        QPointer<QWidget> widget;
        QString name;
    };

    void slide(QWidget* page, int fromX, int toX, int durationMs, std::function<void()> done,
               bool leaving);

    ModalRouteFactory m_factory;
    QList<Page> m_pages;
};

} // namespace mirt::ui_kit
