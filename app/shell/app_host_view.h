#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace mirt::shell {

// One host of the application frame's chain: it wraps the rest of the application's content
// (its child) and shows it unchanged unless the host itself decides otherwise. The child is
// built through a builder, so that a host may build it later or not at all.
class AppHostView : public QWidget {
    Q_OBJECT
public:
    using ChildBuilder = std::function<QWidget*()>;

    // A pass-through host builds its child at once.
    AppHostView(const QString& name, ChildBuilder buildChild, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* child() const { return m_child; }
    // What the host shows now: its child, or what stands in its place.
    [[nodiscard]] QWidget* shown() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    // For hosts that build their child themselves (later, or never).
    struct DeferChild {};
    AppHostView(const QString& name, ChildBuilder buildChild, DeferChild, QWidget* parent = nullptr);

    // Builds the child once and shows it; later calls return the same child.
    QWidget* ensureChild();
    // Shows `content` in place of the child (or the child again with nullptr).
    void showInstead(QWidget* content);

    void resizeEvent(QResizeEvent* event) override;

private:
    ChildBuilder m_buildChild;
    QPointer<QWidget> m_child;
    QPointer<QWidget> m_replacement;
};

} // namespace mirt::shell
