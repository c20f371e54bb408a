/*
 * Lets the user edit, check and store one platform's deploy token. Stored settings enter through
 * syncFromSettings, on a notifier change or at the first show, and become the tracker's baseline.
 * The tracker reports whether the field holds unsaved input, which drives the Save button and the
 * caller's dirty callback. Saving and validating are coroutines that share one busy state, so a
 * section runs only one of them at a time, and both work on the trimmed text of the field.
 */
#include "publish/deploy/deploy_platform_section.h"

#include "platform/localized_text.h"
#include "platform/readable_error.h"
#include "publish/deploy/deploy_settings_notifier.h"
#include "publish/deploy/throttled_dirty_text_tracker.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/settings/settings_field_label.h"
#include "ui_kit/toast.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

// Failed saves and failed validations both log here, with the platform's wire value and the
// readable error.
Q_LOGGING_CATEGORY(lcDeployPlatformSection, "mirt.publish.deploy.page")

namespace mirt::publish {

namespace {

// An eye, struck through while the token is hidden.
QIcon sectionEyeIcon(bool struck, const QColor& color)
{
    QIcon icon;
    // One pixmap for each pixel density: 20x20 and 40x40 device pixels. The device pixel ratio
    // keeps the painter in the same 20x20 logical space, so the coordinates below serve both.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(20 * scale, 20 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath eye;
        eye.moveTo(2.5, 10);
        // The control points lie outside the outline: with ends at y 10 and control at y 2, the
        // upper lid peaks at y 6. The lower one mirrors it at y 14, which leaves room for the
        // pupil between 7.4 and 12.6.
        eye.quadTo(10, 2, 17.5, 10);
        eye.quadTo(10, 18, 2.5, 10);
        painter.drawPath(eye);
        painter.drawEllipse(QPointF(10, 10), 2.6, 2.6);
        if (struck)
            painter.drawLine(QPointF(3.5, 16.5), QPointF(16.5, 3.5));
        // The painter must finish before the pixmap it draws on is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A button whose label gives way to a small spinner while its work runs.
QWidget* sectionSpinnerOver(QPushButton* button, const QColor& color)
{
    // The button is the ring's parent and so deletes it; the returned pointer is only for showing
    // and hiding. The layout keeps the ring centred when the button changes size.
    auto* ring = new ui_kit::AppProgressRing(16, 2, button);
    ring->setColor(color);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    ring->hide();
    return ring;
}

QString sectionFailureText(const std::exception& error)
{
    return platform::readableError(error);
}

} // namespace

DeployPlatformSection::DeployPlatformSection(DeployPlatformKind kind,
                                             DeploySettingsNotifier& settings,
                                             platform::Clock& clock, Validator validate,
                                             std::function<void(bool)> onDirtyChanged,
                                             QWidget* parent)
    : QFrame(parent)
    , m_kind(kind)
    , m_settings(settings)
    , m_validator(std::move(validate))
    , m_onDirtyChanged(std::move(onDirtyChanged))
{
    setObjectName(QStringLiteral("DeployPlatformSection"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    setFrameShape(QFrame::NoFrame);
    // A plain QWidget paints the Window colour of its own palette only with this flag on; without
    // it the panel colour set below would not show.
    setAutoFillBackground(true);
    QPalette panel = palette();
    panel.setColor(QPalette::Window, theme.scheme.surfaceContainerLow);
    setPalette(panel);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto* title = new QLabel(
        deployPlatformDisplayName(kind, platform::ActiveLocalization::instance().kind()), this);
    title->setObjectName(QStringLiteral("DeployPlatformSectionTitle"));
    QFont titleFont = theme.font(ui_kit::AppTextRole::titleMedium);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    column->addWidget(new ui_kit::SettingsFieldLabel(QStringLiteral("Token"), false, {}, this));

    m_token = new QLineEdit(this);
    m_token->setObjectName(QStringLiteral("DeployTokenField"));
    m_token->setAccessibleName(QStringLiteral("Token"));
    // Keep the token out of input-method history and predictions.
    m_token->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase);
    m_reveal = new QToolButton(m_token);
    m_reveal->setObjectName(QStringLiteral("DeployTokenReveal"));
    m_reveal->setAutoRaise(true);
    m_reveal->setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, but a mouse click leaves the focus in the token field, so typing
    // can go on after the token is revealed.
    m_reveal->setFocusPolicy(Qt::TabFocus);
    auto* revealAction = new QWidgetAction(m_token);
    revealAction->setDefaultWidget(m_reveal);
    // As a trailing action the button gets its own space inside the field, and the token text does
    // not run underneath it.
    m_token->addAction(revealAction, QLineEdit::TrailingPosition);
    connect(m_reveal, &QToolButton::clicked, this, [this] { setTokenHidden(!m_tokenHidden); });
    column->addWidget(m_token);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 4, 0, 0);
    m_validate = new QPushButton(platform::localized("Validate", "验证"), this);
    m_validate->setObjectName(QStringLiteral("DeployValidateButton"));
    m_validate->setProperty("variant", QStringLiteral("text"));
    m_validateSpinner = sectionSpinnerOver(m_validate, theme.scheme.primary);
    m_save = new QPushButton(platform::localized("Save", "保存"), this);
    m_save->setObjectName(QStringLiteral("DeploySaveButton"));
    m_save->setProperty("variant", QStringLiteral("filled"));
    m_saveSpinner = sectionSpinnerOver(m_save, theme.scheme.onPrimary);
    actions->addWidget(m_validate);
    actions->addStretch(1);
    actions->addWidget(m_save);
    column->addLayout(actions);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("DeployStatusLine"));
    m_status->setWordWrap(true);
    m_status->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->hide();
    column->addWidget(m_status);

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Results and std::exception failures are reported inside the coroutine.
    connect(m_validate, &QPushButton::clicked, this, [this] { (void)this->validate(); });
    connect(m_save, &QPushButton::clicked, this, [this] { (void)save(); });
    // Connected only after both buttons exist, since refreshButtons uses them. It updates Validate
    // on each edit, while Save follows m_dirty, which changes when the tracker reports.
    connect(m_token, &QLineEdit::textChanged, this, [this] { refreshButtons(); });

    // Created after the buttons and the status line because its callback reaches all of them
    // through onTrackerDirty.
    m_tracker = std::make_unique<ThrottledDirtyTextTracker>(
        m_token, [this](bool dirty) { onTrackerDirty(dirty); }, clock);
    // m_tokenHidden already starts as true, but only this call applies the password echo mode, the
    // icon and the tooltip.
    setTokenHidden(true);
    refreshButtons();

    // A change without a value is skipped, so the field keeps its text and baseline until settings
    // are available. Passing this as context ends the connection with the section.
    connect(&m_settings, &platform::NotifierBase::changed, this, [this] {
        if (m_settings.state().hasValue())
            syncFromSettings();
    });
}

DeployPlatformSection::~DeployPlatformSection()
{
    // The destructor body runs before the members go, and the token field, a child widget, is
    // deleted later still by the QWidget base. The tracker is thus disposed while its field and
    // the target of its callback both exist.
    m_tracker->dispose();
}

void DeployPlatformSection::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Settings that were loaded before construction may bring no further change signal, so the
    // first show picks them up. Later shows do nothing here, as m_syncedOnce is set by then.
    if (!m_syncedOnce && m_settings.state().hasValue())
        syncFromSettings();
}

void DeployPlatformSection::syncFromSettings()
{
    const std::optional<DeployPlatformConfig>& record =
        m_settings.state().value().configFor(m_kind);
    // A missing record and a record without a token both give an empty baseline. Trimming matches
    // what save() stores, so outer spaces do not count as a difference in the stored value.
    const QString baseline = record && record->token ? record->token->trimmed() : QString();
    // Read before setBaseline, which can change the dirty state. The first sync asks for the text
    // to be replaced; later ones do so only when there is no unsaved input, so a settings change
    // does not discard a token being typed.
    const bool replace = !m_syncedOnce || !m_tracker->isDirty();
    m_tracker->setBaseline(baseline, replace);
    m_syncedOnce = true;
    // The callback runs after each sync, even when the state is unchanged, so the owner must
    // accept repeated values.
    m_dirty = m_tracker->isDirty();
    refreshButtons();
    if (m_onDirtyChanged)
        m_onDirtyChanged(m_dirty);
}

void DeployPlatformSection::onTrackerDirty(bool dirty)
{
    m_dirty = dirty;
    // An earlier validation result does not belong to the edited token, so it is cleared. Becoming
    // clean again leaves the status line as it is.
    if (dirty)
        setStatus(std::nullopt, false);
    refreshButtons();
    if (m_onDirtyChanged)
        m_onDirtyChanged(dirty);
}

void DeployPlatformSection::setTokenHidden(bool hidden)
{
    m_tokenHidden = hidden;
    m_token->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    m_reveal->setIcon(sectionEyeIcon(hidden, theme.scheme.onSurfaceVariant));
    m_reveal->setIconSize(QSize(20, 20));
    const QString tip = hidden ? platform::localized("Show token", "显示令牌")
                               : platform::localized("Hide token", "隐藏令牌");
    m_reveal->setToolTip(tip);
    m_reveal->setAccessibleName(tip);
}

void DeployPlatformSection::setStatus(std::optional<QString> text, bool success)
{
    m_statusIsSuccess = success;
    // No text hides the label, which also frees its row in the column.
    m_status->setVisible(text.has_value());
    m_status->setText(text.value_or(QString()));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPalette colors = m_status->palette();
    colors.setColor(QPalette::WindowText, success ? theme.scheme.primary : theme.scheme.error);
    m_status->setPalette(colors);
}

void DeployPlatformSection::setBusy(bool validating, bool saving)
{
    m_validating = validating;
    m_saving = saving;
    m_validateSpinner->setVisible(validating);
    // The label is emptied because the spinner sits in the middle of the same button; ending the
    // work restores the text in the current language.
    m_validate->setText(validating ? QString() : platform::localized("Validate", "验证"));
    m_saveSpinner->setVisible(saving);
    m_save->setText(saving ? QString() : platform::localized("Save", "保存"));
    refreshButtons();
}

void DeployPlatformSection::refreshButtons()
{
    const bool idle = !m_validating && !m_saving;
    // Validate needs a token that is more than spaces, whereas Save needs only a change. A stored
    // token can therefore be removed by clearing the field and saving.
    m_validate->setEnabled(idle && !m_token->text().trimmed().isEmpty());
    m_save->setEnabled(idle && m_dirty);
}

QCoro::Task<void> DeployPlatformSection::save()
{
    // The buttons are disabled while busy, but this method is public and can also be called
    // directly.
    if (m_saving || m_validating)
        co_return;
    // The page may close during the wait. The pointer is null once the section is destroyed, and
    // the toast and the busy reset run only while it still exists.
    QPointer<DeployPlatformSection> self(this);
    setBusy(false, true);
    DeployPlatformConfig record;
    record.token = m_token->text().trimmed();
    try {
        co_await m_settings.savePlatform(m_kind, record);
        if (!self)
            co_return;
        ui_kit::showToast(this, platform::localized("Saved", "已保存"), ui_kit::ToastKind::success);
    } catch (const std::exception& error) {
        // The failure text comes from the store and never carries the token.
        const QString message = sectionFailureText(error);
        qCWarning(lcDeployPlatformSection)
            << "saving deploy credentials failed for" << deployPlatformWireValue(m_kind) << ":"
            << message;
        if (!self)
            co_return;
        ui_kit::showToast(this, message, ui_kit::ToastKind::error);
    }
    // Both outcomes end here. m_dirty is not cleared by this method: it follows the settings
    // change or the tracker, so after a failed save the input can still be saved again.
    setBusy(false, false);
}

QCoro::Task<void> DeployPlatformSection::validate()
{
    if (m_saving || m_validating)
        co_return;
    DeployPlatformConfig record;
    record.token = m_token->text().trimmed();
    // Validate is disabled for blank text, so this answers direct calls. It returns before the
    // busy state is set, and nothing has to be undone.
    if (record.token->isEmpty()) {
        setStatus(platform::localized("Please fill in required fields", "请填写必填字段"), false);
        co_return;
    }
    QPointer<DeployPlatformSection> self(this);
    setBusy(true, false);
    // Removes the previous result, so that an old success is not shown next to the spinner.
    setStatus(std::nullopt, false);
    // Settings that are not loaded yet count as empty ones, so a typed token can be validated even
    // then.
    const DeploySettings current =
        m_settings.state().hasValue() ? m_settings.state().value() : DeploySettings{};
    // The typed token goes into a copy: validation tests what is in the field without saving it or
    // changing the notifier's state.
    const DeploySettings settings = current.withPlatformConfig(m_kind, record);
    try {
        const uint32_t count = co_await m_validator(m_kind, settings);
        if (!self)
            co_return;
        setBusy(false, false);
        setStatus(platform::localized(QStringLiteral("Validated · %1 sites").arg(count),
                                      QStringLiteral("验证通过 · %1 个项目").arg(count)),
                  true);
    } catch (const std::exception& error) {
        const QString message = sectionFailureText(error);
        qCWarning(lcDeployPlatformSection)
            << "validating deploy credentials failed for" << deployPlatformWireValue(m_kind)
            << ":" << message;
        if (!self)
            co_return;
        setBusy(false, false);
        setStatus(message, false);
    }
}

} // namespace mirt::publish
