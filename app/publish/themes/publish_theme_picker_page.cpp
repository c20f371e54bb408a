/*
 * Loads the theme catalogue in a coroutine and shows its progress, its failure or its themes.
 * loadThemes changes the state fields, and rebuild turns them into a fresh content widget. Row
 * taps and radio clicks both write the shared selection, and syncMarks derives the visible marks
 * from it, so the widgets hold no choice of their own. The constructor starts the first load, and
 * Retry runs the same path again.
 */
#include "publish/themes/publish_theme_picker_page.h"

#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "publish/deploy/deploy_url_icon_actions.h"
#include "publish/publish_environment.h"
#include "publish/themes/publish_theme_selection.h"
#include "publish/themes/theme_cover_thumbnail.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/elided_label.h"
#include "ui_kit/settings/settings_list_divider.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcThemePicker, "mirt.publish.theme_picker")

namespace mirt::publish {

namespace {

// The layout makes content a child of the returned holder, so deleting the holder on the next
// rebuild deletes the message too.
QWidget* centredPickerMessage(QWidget* content, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 32, 16, 32);
    column->addWidget(content, 0, Qt::AlignCenter);
    return holder;
}

} // namespace

// The host list is read once, here, so a page keeps the hosts it was created with. Without a host
// function the list is empty, which makes the load fail and the page show its error. The HTTP
// client and the opener are borrowed pointers and must outlive their use by the page.
PublishThemePickerPage::Services
PublishThemePickerPage::Services::from(platform::ProviderContainer& container)
{
    const PublishEnvironment& environment = container.read(publishEnvironmentProvider);
    Services services;
    services.fetch = environment.fetchObject;
    services.hosts =
        environment.themeCatalogueHosts ? environment.themeCatalogueHosts() : QStringList();
    services.http = &container.read(platform::httpClientProvider);
    services.opener = &container.read(platform::addressOpenerProvider);
    return services;
}

// The selection is held by reference and must outlive its use here. The layout is created in the
// initializer list because reload already runs rebuild, which adds to it, before the constructor
// returns.
PublishThemePickerPage::PublishThemePickerPage(Services services, PublishThemeSelection& selection,
                                               QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_selection(selection),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("PublishThemePickerPage"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_selection, &platform::NotifierBase::changed, this, [this] { syncMarks(); });
    reload();
}

PublishThemePickerPage::~PublishThemePickerPage()
{
    *m_alive = false;
}

// The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
// Nobody awaits the result, so loadThemes must deal with its own failures.
void PublishThemePickerPage::reload()
{
    (void)loadThemes();
}

// Runs up to the first suspension inside the caller, so the loading state is shown before reload
// returns. A failed load leaves the earlier m_themes in place, but rebuild tests m_error first and
// shows the error.
QCoro::Task<void> PublishThemePickerPage::loadThemes()
{
    // This copy lives in the coroutine frame and can be asked after the wait, when the page and
    // its members may be gone.
    std::weak_ptr<bool> alive = m_alive;
    m_loading = true;
    m_error.reset();
    rebuild();
    // The loader is a local with its own copies of the fetch function and the hosts, so the wait
    // does not read the page's fields.
    ThemeCatalogueLoader loader(m_services.fetch, m_services.hosts);
    std::exception_ptr failure;
    QList<TarbekTheme> themes;
    try {
        themes = co_await loader.load();
    } catch (...) {
        failure = std::current_exception();
    }
    // Logging uses no member, so it comes before the lifetime check and a failure is recorded even
    // when the page was closed meanwhile.
    if (failure) {
        platform::Logging::logFailure(lcThemePicker(),
                                      QStringLiteral("Loading the theme list failed"), failure);
    }
    // The page owns the shared flag, so lock fails once the page is destroyed. Members may be
    // touched only after this check.
    if (!alive.lock()) {
        co_return;
    }
    m_loading = false;
    if (failure) {
        m_error = platform::Logging::describe(failure);
    } else {
        m_themes = themes;
    }
    rebuild();
}

// Replaces the whole content. The order of the tests matters: loading hides an old list, and an
// error comes before the empty message, which therefore means that a load succeeded with no
// themes.
void PublishThemePickerPage::rebuild()
{
    // Retry's click handler gets here through reload while its button is still inside the old
    // content. Deleting at once would destroy the button during its own signal; hiding takes the
    // old content out of view until the event loop deletes it.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // These pointers lead into the old content and would dangle once it is deleted.
    m_rows.clear();
    m_radios.clear();
    m_retry = nullptr;
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);

    if (m_loading) {
        m_content = centredPickerMessage(new ui_kit::AppProgressRing(28, 3), this);
    } else if (m_error) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setSpacing(8);
        auto* title = new QLabel(platform::localized("Failed to load themes", "加载主题列表失败"));
        title->setObjectName(QStringLiteral("ThemePickerError"));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
        title->setAlignment(Qt::AlignCenter);
        auto* detail = new QLabel(*m_error);
        detail->setWordWrap(true);
        detail->setAlignment(Qt::AlignCenter);
        detail->setFont(theme.font(ui_kit::AppTextRole::bodySmall));
        m_retry = new QPushButton(platform::localized("Retry", "重试"));
        m_retry->setObjectName(QStringLiteral("ThemePickerRetry"));
        connect(m_retry, &QPushButton::clicked, this, [this] { reload(); });
        column->addWidget(title);
        column->addWidget(detail);
        column->addWidget(m_retry, 0, Qt::AlignCenter);
        m_content = centredPickerMessage(box, this);
    } else if (m_themes.isEmpty()) {
        m_content = centredPickerMessage(
            new QLabel(platform::localized("No themes available", "暂无可用主题")), this);
    } else {
        auto* list = new QWidget(this);
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (qsizetype i = 0; i < m_themes.size(); ++i) {
            if (i > 0) {
                column->addWidget(new ui_kit::SettingsListDivider(list));
            }
            // Dividers are left out of m_rows, so index i means the same theme in m_rows, m_radios
            // and m_themes.
            QWidget* row = buildRow(m_themes.at(i));
            m_rows.append(row);
            column->addWidget(row);
        }
        column->addStretch(1);
        m_content = list;
    }
    m_layout->addWidget(m_content);
    // New widgets start unmarked, so the current selection has to be applied again after each
    // rebuild.
    syncMarks();
}

// Builds one row and appends its radio to m_radios; the caller appends the row itself. The
// reference is stored as a property on both widgets, and syncMarks and eventFilter work from that.
// Owner "ann" and name "paper" give "ann/paper" and the object name "ThemeRow:ann/paper".
QWidget* PublishThemePickerPage::buildRow(const TarbekTheme& theme)
{
    const ui_kit::AppTheme look = ui_kit::AppThemeNotifier::of(this);
    const QString reference = theme.reference();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ThemeRow:") + reference);
    row->setCursor(Qt::PointingHandCursor);
    row->setProperty("themeReference", reference);
    // A plain QWidget has no clicked signal, so taps are picked up by this page's eventFilter.
    row->installEventFilter(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 10, 4, 10);
    line->setSpacing(12);
    line->addWidget(
        new ThemeCoverThumbnail(theme.cover.value_or(QString()), theme.name, m_services.http, row),
        0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(0);
    auto* heading = new ui_kit::ElidedLabel(reference);
    heading->setObjectName(QStringLiteral("ThemeRowTitle"));
    QFont headingFont = look.font(ui_kit::AppTextRole::bodyMedium);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setToolTip(reference);
    const QColor secondary = look.scheme.onSurfaceVariant;
    // The heading row has no spacing, so the two leading spaces form the gap: version "1.2" shows
    // as "  v1.2".
    auto* version = new QLabel(QStringLiteral("  v") + theme.version);
    version->setObjectName(QStringLiteral("ThemeRowVersion"));
    // The catalogue's text is shown literally; QLabel would otherwise guess whether it is rich
    // text.
    version->setTextFormat(Qt::PlainText);
    version->setFont(look.font(ui_kit::AppTextRole::bodySmall));
    version->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name()));
    // As wide as its text and no wider, so the version follows it; narrower rows elide it.
    heading->setMaximumWidth(QFontMetrics(headingFont).horizontalAdvance(reference) + 2);
    headingRow->addWidget(heading, 1);
    headingRow->addWidget(version, 0, Qt::AlignBaseline);
    headingRow->addStretch(0);
    texts->addLayout(headingRow);
    if (theme.description && !theme.description->trimmed().isEmpty()) {
        auto* description = new ui_kit::ElidedLabel(*theme.description);
        description->setObjectName(QStringLiteral("ThemeRowDescription"));
        description->setFont(look.font(ui_kit::AppTextRole::bodySmall));
        description->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name()));
        texts->addWidget(description);
    }
    // An absent, empty or blank demo ends up as the same empty text, and the row then gets no link
    // line.
    const QString demo = theme.demo.value_or(QString()).trimmed();
    if (!demo.isEmpty() && m_services.opener != nullptr) {
        auto* links = new QHBoxLayout;
        links->setSpacing(2);
        auto* open = new QPushButton(platform::localized("Demo", "演示"));
        open->setObjectName(QStringLiteral("ThemeRowDemo"));
        open->setProperty("variant", QStringLiteral("text"));
        open->setCursor(Qt::PointingHandCursor);
        // The handler captures copies of the address and the pointer. It must not capture theme,
        // which refers into m_themes, a list that a later load replaces.
        platform::AddressOpener* opener = m_services.opener;
        connect(open, &QPushButton::clicked, this,
                [demo, opener] { DeployUrlIconActions::openAddress(demo, *opener); });
        links->addWidget(open);
        links->addWidget(new DeployUrlIconActions(demo, *m_services.opener, row));
        links->addStretch(1);
        texts->addLayout(links);
    }
    texts->addStretch(1);
    line->addLayout(texts, 1);

    auto* radio = new QRadioButton(row);
    // Qt's automatic exclusivity works among siblings, but each radio has its own row as parent.
    // syncMarks keeps the marks exclusive by reference instead.
    radio->setAutoExclusive(false);
    radio->setProperty("themeReference", reference);
    radio->setAccessibleName(reference);
    // A click on the checked radio unchecks it, since exclusivity is off. The direct syncMarks
    // call checks it again, even if storing the same reference reports no change.
    connect(radio, &QRadioButton::clicked, this, [this, reference] {
        m_selection.set(reference);
        syncMarks();
    });
    m_radios.append(radio);
    line->addWidget(radio, 0, Qt::AlignVCenter);
    return row;
}

// Sets each mark by comparing references. A selection that matches no listed theme, such as text
// typed in the form, marks nothing. setChecked does not emit clicked, so this cannot loop back
// into the radio handler.
void PublishThemePickerPage::syncMarks()
{
    const std::optional<QString>& selected = m_selection.state();
    const QColor tint = ui_kit::AppThemeNotifier::of(this).scheme.primary;
    for (QRadioButton* radio : std::as_const(m_radios)) {
        const bool marked = selected && radio->property("themeReference").toString() == *selected;
        radio->setChecked(marked);
    }
    for (QWidget* row : std::as_const(m_rows)) {
        const bool marked = selected && row->property("themeReference").toString() == *selected;
        QColor fill = tint;
        fill.setAlphaF(0.08);
        // Qt paints the palette's Window colour for a child widget only with auto fill on. The
        // marked row gets the primary colour at 8% opacity.
        row->setAutoFillBackground(marked);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, marked ? fill : QColor(Qt::transparent));
        row->setPalette(palette);
    }
}

QList<QRadioButton*> PublishThemePickerPage::radioButtons() const
{
    return m_radios;
}

// Returns null outside the range, and so for any index while the page shows a message. A returned
// pointer is good only until the next rebuild.
QWidget* PublishThemePickerPage::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

// Selects on release, not on press, and only if the left button is let go inside the row, so
// dragging out cancels the tap. The event type is tested before the cast to QMouseEvent, which is
// valid for mouse events only.
bool PublishThemePickerPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (widget != nullptr && m_rows.contains(widget) && mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint())) {
            // The marks are not touched here; they follow through the selection's changed signal.
            m_selection.set(widget->property("themeReference").toString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirt::publish
