/*
 * Builds and paints a consent card whose parts sit in a scroll area, so a long text stays
 * reachable in a low window. The card only reports clicks through signals; it neither closes
 * itself nor stores the answer, which is left to its owner. Its colours come from the current
 * theme through applyTheme, which runs at construction and again after style or palette changes.
 * The owner asks placementIn for the geometry, and can do so repeatedly with a growing scale to
 * animate the entrance.
 */
#include "shell/policy_consent_dialog.h"

#include "ui_kit/scaled_font.h"
#include "ui_kit/app_theme_notifier.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace mirt::shell {

namespace {

constexpr int kCardPadding = 24;

QPushButton* makeLinkButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Both links carry this one name, so a single rule in applyTheme styles them both. The other
    // object names set in this class are selectors there too and must be changed together with it.
    button->setObjectName(QStringLiteral("PolicyConsentLink"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setUnderline(true);
    button->setFont(font);
    return button;
}

} // namespace

// The texts are chosen once from these two flags. A language change while the card is open does
// not alter them.
PolicyConsentDialog::PolicyConsentDialog(bool isFirstRun, bool chinese, QWidget* parent)
    : QWidget(parent), m_firstRun(isFirstRun), m_chinese(chinese)
{
    setObjectName(QStringLiteral("PolicyConsentDialog"));
    // Leaves the corners outside the rounded shape drawn by paintEvent see-through.
    setAttribute(Qt::WA_TranslucentBackground);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PolicyConsentScroll"));
    // The content follows the width of the viewport, so the labels wrap and no horizontal scroll
    // bar is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the content must not fill themselves, or they would cover the background
    // painted by the card.
    m_scroll->viewport()->setAutoFillBackground(false);

    // Created without a parent because setWidget() below takes ownership, once the layout is in
    // place.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("PolicyConsentContent"));
    m_content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(12);

    m_title = new QLabel(title(isFirstRun, chinese), m_content);
    m_title->setObjectName(QStringLiteral("PolicyConsentTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    QFont titleFont = ui_kit::scaledFont(m_title->font(), 1.35);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    column->addWidget(m_title);

    m_body = new QLabel(body(isFirstRun, chinese), m_content);
    m_body->setObjectName(QStringLiteral("PolicyConsentBody"));
    m_body->setWordWrap(true);
    // Keeps the label from guessing that the text is rich text.
    m_body->setTextFormat(Qt::PlainText);
    column->addWidget(m_body);

    auto* links = new QVBoxLayout;
    links->setSpacing(0);
    m_privacy = makeLinkButton(chinese ? QStringLiteral("阅读隐私政策")
                                       : QStringLiteral("Read privacy policy"),
                               m_content);
    m_terms = makeLinkButton(chinese ? QStringLiteral("阅读用户协议")
                                     : QStringLiteral("Read terms of service"),
                             m_content);
    links->addWidget(m_privacy);
    links->addWidget(m_terms);
    column->addLayout(links);
    column->addSpacing(4);

    m_agree = new QPushButton(chinese ? QStringLiteral("同意并继续")
                                      : QStringLiteral("Agree and continue"),
                              m_content);
    m_agree->setObjectName(QStringLiteral("PolicyConsentAgree"));
    // The style sheet in applyTheme repeats this height as "min-height: 48px", so the two have to
    // change together.
    m_agree->setMinimumHeight(kButtonMinHeight);
    m_agree->setDefault(true);
    column->addWidget(m_agree);

    m_decline = new QPushButton(chinese ? QStringLiteral("暂不继续（退出应用）")
                                        : QStringLiteral("Not now (exit app)"),
                                m_content);
    m_decline->setObjectName(QStringLiteral("PolicyConsentDecline"));
    m_decline->setMinimumHeight(kButtonMinHeight);
    m_decline->setFlat(true);
    column->addWidget(m_decline);

    m_scroll->setWidget(m_content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    // A widget can carry only one graphics effect, and the card's is this shadow. A fade for the
    // entrance therefore has to go on a parent widget.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);

    // These two are passed on as they are; the links below share one signal that carries the
    // document, and clicking one leaves the card open.
    connect(m_agree, &QPushButton::clicked, this, &PolicyConsentDialog::agreed);
    connect(m_decline, &QPushButton::clicked, this, &PolicyConsentDialog::declined);
    connect(m_privacy, &QPushButton::clicked, this,
            [this] { emit linkActivated(LegalDocument::privacyPolicy); });
    connect(m_terms, &QPushButton::clicked, this,
            [this] { emit linkActivated(LegalDocument::termsOfService); });
    // m_background has no valid colour until this has run, so it must come before the first paint.
    applyTheme();
}

QString PolicyConsentDialog::titleText() const
{
    return m_title->text();
}

QString PolicyConsentDialog::bodyText() const
{
    return m_body->text();
}

// Example: in an area of 1000 by 800 at the origin, with content 400 high, the full size is 520 by
// 400. At scale 0.96 that becomes 499 by 384, placed at x = (1000 - 499) / 2 = 250 and y = (800 -
// 384) / 2 = 208.
QRect PolicyConsentDialog::placementIn(const QRect& area, double scale) const
{
    // A window 360 wide gives 360 - 48 = 312. One narrower than both margins would give a negative
    // width, which is raised to 0.
    const int width = std::max(0, std::min(kMaxWidth, area.width() - 2 * kSideMargin));
    const int maxHeight = int(std::floor(area.height() * kMaxHeightFraction));
    // The labels wrap, so the height depends on the width and has to be asked for at the width
    // just found. The layout's total already includes the card padding.
    const int contentHeight = m_content->layout()->hasHeightForWidth()
                                  ? m_content->layout()->totalHeightForWidth(width)
                                  : m_content->sizeHint().height();
    // Content above 85 % of the area's height is cut to that limit and scrolls. For an area 800
    // high the limit is 680.
    const int height = std::max(0, std::min(maxHeight, contentHeight));
    // The scale is applied last, to a height measured at full width. The card then grows evenly,
    // where measuring at the scaled width could make the height jump as lines rewrap.
    const int scaledWidth = int(std::lround(width * scale));
    const int scaledHeight = int(std::lround(height * scale));
    return {area.x() + (area.width() - scaledWidth) / 2,
            area.y() + (area.height() - scaledHeight) / 2, scaledWidth, scaledHeight};
}

QString PolicyConsentDialog::title(bool isFirstRun, bool chinese)
{
    if (isFirstRun)
        return chinese ? QStringLiteral("欢迎使用 Mirt Note") : QStringLiteral("Welcome to Mirt Note");
    return chinese ? QStringLiteral("更新说明") : QStringLiteral("What\u2019s changed");
}

QString PolicyConsentDialog::body(bool isFirstRun, bool chinese)
{
    if (isFirstRun) {
        return chinese
                   ? QStringLiteral("欢迎使用 Mirt Note。这是一款专注于 Markdown 纯文本记录的轻量笔记工具，"
                                    "帮助你更顺手地完成写作、整理与分享。首次使用时，你可以先了解《隐私政策》"
                                    "和《用户协议》，再开始使用应用。")
                   : QStringLiteral(
                         "Welcome to Mirt Note\u2014a lightweight notebook built around plain-text "
                         "Markdown, so you can write, organize, and share with less friction. When "
                         "you\u2019re getting started, take a moment to read the Privacy Policy and "
                         "Terms of Service, then you\u2019re all set.");
    }
    return chinese ? QStringLiteral("我们对《隐私政策》和《用户协议》做了一些更新，以更清晰地说明数据的使用与"
                                    "保护方式。你可以先了解相关内容，再继续使用 Mirt Note。")
                   : QStringLiteral("We\u2019ve refreshed our Privacy Policy and Terms of Service to "
                                    "spell out more clearly how we use and protect your data. When "
                                    "you\u2019re ready, take a look\u2014then you can keep using "
                                    "Mirt Note.");
}

QString PolicyConsentDialog::openFailedText(bool chinese)
{
    return chinese ? QStringLiteral("无法在系统浏览器中打开")
                   : QStringLiteral("Failed to open in system browser");
}

void PolicyConsentDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The background is painted here and not by the style sheet, so the theme colour reaches it
    // only through m_background.
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, m_background);
}

void PolicyConsentDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Setting the style sheet in applyTheme itself raises a StyleChange event. Without the flag
    // each such event would start applyTheme again and the calls would not end.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) &&
        !m_applyingTheme)
        applyTheme();
}

void PolicyConsentDialog::applyTheme()
{
    m_applyingTheme = true;
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const auto& scheme = theme.scheme;
    // Kept in a member because paintEvent runs long after this theme value is gone.
    m_background = scheme.surfaceContainerHigh;
    // The arguments fill %1 to %7 in order: title, body, primary, text on primary, error, and the
    // two hover colours. %6 is the primary colour made 12 % lighter. %7 is the error colour at
    // alpha 24 of 255, about 9 %, and needs HexArgb because the default name() leaves out the
    // alpha.
    setStyleSheet(
        QStringLiteral(
            "#PolicyConsentScroll, #PolicyConsentContent { background: transparent; }"
            "#PolicyConsentTitle { color: %1; }"
            "#PolicyConsentBody { color: %2; }"
            "#PolicyConsentLink { color: %3; text-align: left; border: none; background: "
            "transparent; padding: 4px 0px; min-height: 0px; min-width: 0px; }"
            "#PolicyConsentAgree { background: %3; color: %4; border: none; border-radius: 12px; "
            "padding: 0px 16px; min-height: 48px; font-weight: 600; }"
            "#PolicyConsentAgree:hover { background: %6; }"
            "#PolicyConsentDecline { color: %5; background: transparent; border: none; "
            "border-radius: 12px; padding: 0px 16px; min-height: 48px; }"
            "#PolicyConsentDecline:hover { background: %7; }")
            .arg(scheme.onSurface.name(), scheme.onSurfaceVariant.name(), scheme.primary.name(),
                 scheme.onPrimary.name(), scheme.error.name(),
                 scheme.primary.lighter(112).name(),
                 QColor(scheme.error.red(), scheme.error.green(), scheme.error.blue(), 24)
                     .name(QColor::HexArgb)));
    // Qt does not know that m_background changed, so the repaint has to be requested.
    update();
    m_applyingTheme = false;
}

} // namespace mirt::shell
