#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>

class QLabel;

namespace mirt::ui_kit {

// A short message at the bottom of a host widget (a window, or the surface of a modal), above
// its content. One at a time per host: a new one replaces the one shown. It closes itself after
// its duration; a click closes it early.
class AppSnackBar final : public QWidget {
    Q_OBJECT
public:
    enum class Tint { normal, error };

    static constexpr std::chrono::milliseconds kDefaultDuration{4000};
    static constexpr int kMaxWidth = 560;
    static constexpr int kMargin = 16;
    // A bar of controls along the host's bottom (a touch toolbar) sets this property to true:
    // the snack bar then sits above it, so that a tap meant for its buttons reaches them.
    static constexpr const char* kKeepClearProperty = "mirtSnackBarKeepsClear";

    // Shows `text` at the bottom of `host` and returns the bar (owned by the host).
    static AppSnackBar* show(QWidget* host, const QString& text, Tint tint = Tint::normal,
                             std::chrono::milliseconds duration = kDefaultDuration);
    // The bar shown on `host`, or null.
    [[nodiscard]] static AppSnackBar* current(const QWidget* host);

    [[nodiscard]] QString text() const;
    [[nodiscard]] Tint tint() const { return m_tint; }
    // Closes the bar now.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    AppSnackBar(QWidget* host, const QString& text, Tint tint);
    void place();
    [[nodiscard]] int bottomClearance() const;
    void applyColors();

    QPointer<QWidget> m_host;
    QLabel* m_label = nullptr;
    Tint m_tint;
    bool m_dismissed = false;
};

} // namespace mirt::ui_kit
