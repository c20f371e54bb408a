#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QVariantAnimation;

namespace mirt::ui_kit {
class ModalOverlay;
}

namespace mirt::editor {

// The wide editor's side sheet (the properties or the preview panel when it does not fit
// inline): enters from the trailing edge over 300 ms and leaves over 250 ms, its leading
// corners rounded, one titled page whose content fills it. A tap outside or Escape closes it.
class NoteEditorSideSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEnterMs = 300;
    static constexpr int kExitMs = 250;
    static constexpr int kCornerRadius = 16;
    static constexpr int kMaxWidth = 420;
    static constexpr int kWindowGap = 32;
    static constexpr double kBarrierOpacity = 0.32;

    // Takes ownership of `content`.
    NoteEditorSideSheet(const QString& title, QWidget* content, QWidget* parent = nullptr);

    // min(max(window width − 32, 0), 420).
    [[nodiscard]] static int sheetWidth(int windowWidth);
    // Shows the sheet over the window of `context` and completes once it has gone.
    QCoro::Task<void> present(QWidget* context);
    // Slides the sheet out; later calls do nothing.
    void requestClose();
    // Jumps to the end of a running slide (tests and screenshots).
    void finishAnimation();
    [[nodiscard]] bool isClosing() const { return m_closing; }
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setValue(double t);

    QString m_title;
    QWidget* m_content;
    QPointer<ui_kit::ModalOverlay> m_overlay;
    QVariantAnimation* m_animation = nullptr;
    double m_t = 0;
    bool m_closing = false;
};

} // namespace mirt::editor
