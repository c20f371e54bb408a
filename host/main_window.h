#pragma once

#include "shell/app_engine_view.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>

// The application's main window: hosts the engine view that runs App and covers it with a
// loading overlay until App reports its first drawn frame on "loading_complete".
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 400;
    static constexpr int kMinimumHeight = 500;
    static inline const QString kFrameAutosaveName = QStringLiteral("VeskoMainWindow");
    static inline const QString kLoadingCompleteChannel = QStringLiteral("loading_complete");

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] mirt::shell::AppEngineView* engineView() const { return m_engineView; }
    [[nodiscard]] QWidget* loadingView() const { return m_loadingView; }

    // Covers `target` with a view of `background` colour and a spinning indicator.
    void addLoadingView(QWidget* target, const QColor& background);
    // Removes the overlay in a later turn, then brings the window to the front.
    void removeLoadingView();

    // `frame` made no larger than `available` and moved the least to lie inside it.
    [[nodiscard]] static QRect fitFrameToScreen(const QRect& frame, const QRect& available);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUp();
    void restoreFrame();
    void saveFrame() const;

    QPointer<mirt::shell::AppEngineView> m_engineView;
    QPointer<QWidget> m_loadingView;
};
