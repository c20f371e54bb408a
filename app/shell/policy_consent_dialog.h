#pragma once

#include "shell/legal_documents_config.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace mirt::shell {

// The privacy consent card: title, body, links to the privacy policy and the terms of
// service, "agree and continue" and "not now (exit app)". A new user is greeted; a returning
// one is told what changed. Only the two buttons answer.
class PolicyConsentDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kSideMargin = 24;
    static constexpr double kMaxHeightFraction = 0.85;
    static constexpr int kCornerRadius = 16;
    static constexpr int kButtonMinHeight = 48;

    PolicyConsentDialog(bool isFirstRun, bool chinese, QWidget* parent = nullptr);

    [[nodiscard]] bool isFirstRun() const { return m_firstRun; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString bodyText() const;
    [[nodiscard]] QPushButton* agreeButton() const { return m_agree; }
    [[nodiscard]] QPushButton* declineButton() const { return m_decline; }
    [[nodiscard]] QPushButton* privacyLink() const { return m_privacy; }
    [[nodiscard]] QPushButton* termsLink() const { return m_terms; }

    // Where the card goes in a window area of `area`, at `scale` of its full size (the
    // entrance animation), centred.
    [[nodiscard]] QRect placementIn(const QRect& area, double scale = 1.0) const;

    // Texts by language and case.
    [[nodiscard]] static QString title(bool isFirstRun, bool chinese);
    [[nodiscard]] static QString body(bool isFirstRun, bool chinese);
    [[nodiscard]] static QString openFailedText(bool chinese);

signals:
    void agreed();
    void declined();
    void linkActivated(mirt::shell::LegalDocument document);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();

    bool m_firstRun;
    bool m_chinese;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
    QPushButton* m_privacy = nullptr;
    QPushButton* m_terms = nullptr;
    QPushButton* m_agree = nullptr;
    QPushButton* m_decline = nullptr;
    QColor m_background;
    bool m_applyingTheme = false;
};

} // namespace mirt::shell
