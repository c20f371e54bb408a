#pragma once
// The window dimmed at 35 % of the scrim colour with a centred card: a small spinner and a
// text ("Processing files..."). Shown over a batch that runs longer than 300 ms.

#include <QPointer>
#include <QWidget>

namespace mirt::editor_tools {

class AssetProcessingOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kScrimOpacity = 0.35;

    // Covers `window` (a top-level widget) until it is deleted.
    AssetProcessingOverlay(QWidget* window, const QString& text);

    [[nodiscard]] QString text() const { return m_text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QWidget* m_card;
};

} // namespace mirt::editor_tools
