#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <functional>

class QVariantAnimation;
class QWidget;

namespace mirt::ui_kit {

class ModalOverlay;

// Keeps a modal layer's surface above an on-screen keyboard: the layer gets a bottom inset
// equal to the keyboard's height at the bottom of the window, animated when it changes.
// Every use passes the same 150 ms ease-out; each relayout writes a diagnostic line under the
// use's id ("adaptiveModal.sheet", "overlay.commandPalette").
class ModalKeyboardAvoidance final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 150;
    // The keyboard's height over the bottom of `window`, in the window's pixels.
    using InsetSource = std::function<double(const QWidget* window)>;
    // Receives the id, the layer and the build count (0 for the first build).
    using DiagnosticSink =
        std::function<void(const QString& id, const QWidget* context, int build)>;

    // Cubic (0.0, 0.0, 0.58, 1.0).
    [[nodiscard]] static QEasingCurve easeOut();

    // Lives as a child of `overlay`.
    ModalKeyboardAvoidance(ModalOverlay* overlay, QString id, int durationMs = kDurationMs,
                           QEasingCurve curve = easeOut());

    [[nodiscard]] const QString& id() const { return m_id; }
    // The keyboard height the layer is moving to.
    [[nodiscard]] double targetInset() const { return m_target; }
    [[nodiscard]] int buildCount() const { return m_builds; }

    // Reads the keyboard again (the platform reports changes by itself).
    void refresh();

    // Where keyboard heights come from; the platform's input method by default (tests fake it).
    static void setInsetSource(InsetSource source);
    // Where the diagnostic lines go; the development log by default (the shell sends them to
    // its tagged debug log).
    static void setDiagnosticSink(DiagnosticSink sink);
    [[nodiscard]] static double keyboardInset(const QWidget* window);

private:
    void build();

    QPointer<ModalOverlay> m_overlay;
    QString m_id;
    QVariantAnimation* m_animation;
    double m_target = 0;
    int m_builds = 0;
};

} // namespace mirt::ui_kit
