/*
 * Shows a log file read-only above a find bar and follows it while it grows. Each poll runs
 * refresh(), which resolves the path, reads through the reader service, merges the result into
 * m_document and applies the resulting edit to m_controller, the text behind the view.
 * reloadFromDisk() takes the same path from an emptied document and replaces the whole text. Both
 * are coroutines that can outlive the editor or be overtaken: a QPointer, m_generation and
 * m_readsRunning guard against that, and m_sessionLost keeps refresh() and the poll from running
 * again.
 */
#include "publish/logs/publish_log_editor.h"

#include "editor_engine/model/code_find_controller.h"
#include "editor_engine/model/code_find_value.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_field.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "editor_engine/view/default_code_line_number.h"
#include "platform/logging.h"
#include "publish/logs/publish_log_editing_controller.h"
#include "publish/logs/publish_log_level_filter_repository.h"
#include "publish/logs/publish_preview_log_find_bar.h"
#include "ui_kit/app_theme_notifier.h"

#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

MIRT_LOGGING_CATEGORY(lcPublishLogEditor, "mirt.publish.log_editor")

namespace mirt::publish {

namespace {

constexpr double kLogFontSize = 12;
constexpr double kLogLineHeight = 1.4;
constexpr int kLogSeparatorWidth = 4;
constexpr int kScrollToEndMs = 200;
constexpr int kScrollToEndRetries = 3;
constexpr qsizetype kMaxTitleFileNameLength = 80;

engine::CodeLines codeLinesOf(const QStringList& lines)
{
    if (lines.isEmpty())
        return engine::CodeLines::initial();
    std::vector<engine::CodeLine> built;
    built.reserve(std::size_t(lines.size()));
    for (const QString& line : lines)
        built.emplace_back(line);
    return engine::CodeLines::of(std::move(built));
}

// The selection kept inside a document of `lines` lines (the caret goes to the end when its
// line is gone).
engine::CodeLineSelection clampedSelection(const engine::CodeLineSelection& selection,
                                           const engine::CodeLines& lines)
{
    // `lines` must not be empty, or the index would be -1; applyEdit() swaps an empty result for
    // the initial lines before it calls this.
    const int last = lines.length() - 1;
    const auto clampPosition = [&](int index, int offset) {
        if (index > last)
            return std::pair{last, int(lines[last].text().size())};
        return std::pair{index, std::min(offset, int(lines[index].text().size()))};
    };
    const auto [baseIndex, baseOffset] = clampPosition(selection.baseIndex, selection.baseOffset);
    const auto [extentIndex, extentOffset] =
        clampPosition(selection.extentIndex, selection.extentOffset);
    engine::CodeLineSelection clamped = selection;
    clamped.baseIndex = baseIndex;
    clamped.baseOffset = baseOffset;
    clamped.extentIndex = extentIndex;
    clamped.extentOffset = extentOffset;
    return clamped;
}

// The WCAG relative luminance, 0 for black and 1 for white: each sRGB channel is made linear, then
// weighted by how bright the eye sees it.
double relativeLuminance(const QColor& color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

QColor withOpacity(const char* rgb, double opacity)
{
    QColor color(QString::fromLatin1(rgb));
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

PublishLogEditor::PublishLogEditor(Options options, Services services, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("PublishLogEditor"));
    m_currentLogPath = m_options.initialLogPath.value_or(QString());
    // The cached values serve until loadViewerPreferences() runs from the event loop and replaces
    // those that differ.
    m_enabledLevels = PublishLogLevelFilterRepository::readCachedEnabledLevels();
    m_wordWrap = PublishLogLevelFilterRepository::readCachedWordWrap();
    (void)m_document.setEnabledLevels(m_enabledLevels);

    // The controllers come before the views, which are given pointers or references to them.
    m_controller = std::make_unique<PublishLogEditingController>();
    m_scroll = std::make_unique<engine::CodeScrollController>();
    m_findController = engine::CodeFindController::create(*m_controller);
    // Find is always open here: an empty, case-insensitive, literal pattern.
    m_findController->setValue(engine::CodeFindValue{});

    m_editor = new engine::CodeEditor(m_controller.get(), m_scroll.get(), engine::CodeEditorStyle{},
                                      m_findController.get(), this);
    m_editor->setObjectName(QStringLiteral("PublishLogCodeEditor"));
    m_editor->setReadOnly(true);
    m_editor->setSeparatorWidth(kLogSeparatorWidth);
    m_editor->setPadding(QMargins(0, 0, 4, 4));
    m_editor->setWordWrap(m_wordWrap);
    m_findBar = new PublishPreviewLogFindBar(*m_findController, *m_controller, m_services.timers, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_findBar);
    applyStyle();

    // With `this` as the context the call is dropped if the editor is destroyed first.
    QTimer::singleShot(0, this, [this] { loadViewerPreferences(); });
    // After the first frame: the page learns that the editor exists, then the first read, then
    // the poll.
    QTimer::singleShot(0, this, [this] {
        if (m_options.onFirstFrame)
            m_options.onFirstFrame();
        (void)[](QPointer<PublishLogEditor> self) -> QCoro::Task<void> {
            // The lambda object is gone once the coroutine first suspends, so the guard is passed
            // as a parameter, which lives in the coroutine's frame, and not captured.
            co_await self->reloadFromDisk();
            // The editor may be gone after the read, or the poll may have been started from
            // elsewhere in the meantime.
            if (self && !self->isPolling())
                self->startPolling();
        }(QPointer<PublishLogEditor>(this));
    });
}

PublishLogEditor::~PublishLogEditor()
{
    // The timer and the animation stop first, because their callbacks work on the views deleted
    // below; the animation is a child and would otherwise run until the QWidget base is destroyed.
    m_pollTimer.reset();
    if (m_scrollAnimation != nullptr)
        m_scrollAnimation->stop();
    // The views go before the controllers they read.
    delete m_findBar;
    delete m_editor;
    m_findController->dispose();
    m_scroll->dispose();
}

void PublishLogEditor::applyStyle()
{
    // A style or palette event raised while the styles are being set would come back here through
    // changeEvent().
    if (m_styling)
        return;
    m_styling = true;
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const QColor background = theme.scheme.surface;
    // For a grey surface the switch lies near 70% per channel: #808080 has a luminance of about
    // 0.22 and takes the dark set, although it is the middle grey.
    const bool light = relativeLuminance(background) >= 0.45;
    const QColor accent = QColor(QString::fromLatin1(light ? "#AA00FF" : "#EA80FC"));
    engine::CodeEditorStyle style;
    style.fontSize = kLogFontSize;
    style.fontFamily = QStringLiteral("Source Code Pro");
    style.fontFamilyFallback = {QStringLiteral("Menlo"), QStringLiteral("Courier"),
                                QStringLiteral("monospace")};
    style.fontHeight = kLogLineHeight;
    style.textColor = theme.scheme.onSurface;
    style.backgroundColor = background;
    style.selectionColor = light ? withOpacity("#E65100", 0.78) : withOpacity("#FF6D00", 0.90);
    style.highlightColor = light ? withOpacity("#FFF9C4", 0.58) : withOpacity("#FFD600", 0.28);
    style.cursorColor = theme.scheme.primary;
    m_controller->setAccentColor(accent);
    m_editor->setStyle(style);
    const QColor outline = theme.scheme.outline;
    // The builder holds copies of the colours, so each theme change has to install a new one.
    m_editor->setIndicatorBuilder([outline, accent, background](
                                      engine::CodeLineEditingController& controller,
                                      engine::CodeChunkController&,
                                      engine::CodeIndicatorNotifier& notifier,
                                      const engine::CodeTextStyle& textStyle) -> QWidget* {
        auto* numbers = new engine::DefaultCodeLineNumber(&controller, &notifier);
        numbers->setObjectName(QStringLiteral("PublishLogLineNumbers"));
        numbers->setMinNumberCount(kLineNumberDigits);
        // Both styles start from the editor's own text style, so the numbers share its font and
        // size.
        engine::CodeTextStyle plain = textStyle;
        plain.color = outline;
        engine::CodeTextStyle focused = plain;
        focused.color = accent;
        focused.font.setWeight(QFont::DemiBold);
        numbers->setTextStyle(plain);
        numbers->setFocusedTextStyle(focused);
        numbers->setBackgroundColor(background);
        return numbers;
    });
    m_styling = false;
}

void PublishLogEditor::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyStyle();
    QWidget::changeEvent(event);
}

bool PublishLogEditor::isPolling() const
{
    return m_pollTimer && m_pollTimer->isActive();
}

void PublishLogEditor::startPolling()
{
    // Once the session is lost, a late call, such as the one after the first read, must not bring
    // the poll back.
    if (m_sessionLost)
        return;
    // The timer is made once; later calls start the same one again.
    if (!m_pollTimer) {
        m_pollTimer = m_services.timers(kPollInterval, true, [self = QPointer(this)] {
            if (self)
                (void)self->refresh();
        });
    }
    m_pollTimer->start();
}

void PublishLogEditor::loadViewerPreferences()
{
    PublishLogLevelFilterRepository repository(m_services.preferences);
    const PublishLogLevelSet levels = repository.loadEnabledLevels();
    const bool wrap = repository.loadWordWrap();
    // Values equal to the cached ones cause no rebuild, and a change of both still emits a single
    // signal.
    bool changed = false;
    if (wrap != m_wordWrap) {
        m_wordWrap = wrap;
        m_editor->setWordWrap(wrap);
        changed = true;
    }
    if (levels != m_enabledLevels) {
        m_enabledLevels = levels;
        applyEdit(m_document.setEnabledLevels(levels), false);
        changed = true;
    }
    if (changed)
        emit viewOptionsChanged();
}

// Without a resolver the path last used stays current. A null or empty answer means that there is
// no log to show, and a resolver that throws counts as such an answer.
QCoro::Task<std::optional<QString>> PublishLogEditor::resolveCurrentLogPath()
{
    if (!m_options.resolveLogPath) {
        co_return m_currentLogPath.isEmpty() ? m_options.initialLogPath : m_currentLogPath;
    }
    // A local copy, since the editor and its options may be destroyed while the resolver is
    // awaited; nothing after the await touches a member.
    const Resolver resolver = m_options.resolveLogPath;
    try {
        co_return co_await resolver();
    } catch (...) {
        platform::Logging::logFailure(lcPublishLogEditor(),
                                      QStringLiteral("Resolving the log file path failed"),
                                      std::current_exception());
    }
    co_return std::nullopt;
}

void PublishLogEditor::resetContent()
{
    // Reads already under way compare this number when they finish. A refresh begun at generation
    // 3 finds 4 after a reload's reset and drops its result, which belongs to the old content.
    ++m_generation;
    m_document.reset();
}

QCoro::Task<void> PublishLogEditor::reloadFromDisk()
{
    QPointer<PublishLogEditor> self(this);
    // A counter and not a flag, because a reload can start while a refresh or another reload is
    // still reading; refresh() waits until all of them are done.
    ++m_readsRunning;
    const auto done = [&self] {
        if (self)
            --self->m_readsRunning;
    };
    const std::optional<QString> path = co_await resolveCurrentLogPath();
    if (!self)
        co_return;
    if (!path || path->isEmpty()) {
        done();
        if (m_options.trackActiveSession)
            handleNoActiveSession();
        co_return;
    }
    m_currentLogPath = *path;
    resetContent();
    const quint64 generation = m_generation;
    // The shared pointer keeps the reader alive through the read even if the editor goes away.
    const std::shared_ptr<PublishLogFileReader> reader = m_services.reader;
    PublishLogReadResult result = co_await reader->read(m_document.nextRequest(*path, false));
    if (!self)
        co_return;
    // Released before the generation check, so that a discarded read does not block the poll.
    done();
    if (generation != m_generation)
        co_return;
    if (result.error) {
        qCWarning(lcPublishLogEditor).noquote() << "Reading the log file failed:" << *result.error;
        // After a failed read the editor shows an empty log, not the text from before the reload.
        result.lines.clear();
    }
    (void)m_document.applyRead(result);
    // The edit answered by applyRead() is passed over: for an empty file it is `none`, which would
    // leave the previous text standing.
    applyWholeText(result.exists && !result.error);
}

QCoro::Task<void> PublishLogEditor::refresh()
{
    // One read at a time: an older read that finished last would roll the view back.
    if (m_readsRunning > 0 || m_sessionLost)
        co_return;
    QPointer<PublishLogEditor> self(this);
    ++m_readsRunning;
    const std::optional<QString> path = co_await resolveCurrentLogPath();
    if (!self)
        co_return;
    if (!path || path->isEmpty()) {
        --m_readsRunning;
        if (m_options.trackActiveSession)
            handleNoActiveSession();
        co_return;
    }
    // The log can move to another file between polls; the reset makes the next request start at
    // offset 0.
    if (*path != m_currentLogPath) {
        m_currentLogPath = *path;
        resetContent();
    }
    const quint64 generation = m_generation;
    const std::shared_ptr<PublishLogFileReader> reader = m_services.reader;
    const PublishLogReadResult result = co_await reader->read(m_document.nextRequest(*path, true));
    if (!self)
        co_return;
    --m_readsRunning;
    // A missing file leaves the text as it is, so lines already shown stay readable.
    if (generation != m_generation || !result.exists || result.unchanged)
        co_return;
    if (result.error) {
        qCWarning(lcPublishLogEditor).noquote() << "Reading the log file failed:" << *result.error;
        co_return;
    }
    // While a search is active the view stays where it is and does not jump away from the match
    // being read.
    applyEdit(m_document.applyRead(result), !searchActive());
}

bool PublishLogEditor::searchActive() const
{
    const auto& value = m_findController->value();
    // A pattern of nothing but spaces does not count as a search.
    return value && !value->option.pattern.trimmed().isEmpty();
}

void PublishLogEditor::applyWholeText(bool scrollToEnd)
{
    applyEdit({PublishLogEdit::Kind::whole, 0, m_document.visibleLines()}, scrollToEnd);
}

void PublishLogEditor::applyEdit(const PublishLogEdit& edit, bool scrollToEnd)
{
    const engine::CodeLines& current = m_controller->codeLines();
    switch (edit.kind) {
    case PublishLogEdit::Kind::none:
        return;
    case PublishLogEdit::Kind::whole: {
        engine::CodeLines next = codeLinesOf(edit.lines);
        // Setting equal text would still throw away the caret and selection; the scroll below
        // happens either way.
        if (next.equals(current))
            break;
        // The old selection pointed into other content, so the caret returns to the start.
        m_controller->setValue(
            engine::CodeLineEditingValue{std::move(next), engine::CodeLineSelection::zero(),
                                         engine::TextRange::empty()});
        break;
    }
    case PublishLogEdit::Kind::tail: {
        // Only the end changes: the lines before it keep their shared storage, so the edit
        // costs the new lines, not the log.
        const int keep = std::min(edit.fromLine, current.length());
        engine::CodeLines next;
        // With 120 lines shown, fromLine 119 and three new lines, 119 are kept and the result has
        // 122. If nothing is kept and nothing is added, `next` stays empty and the initial lines
        // replace it.
        if (keep > 0 || !edit.lines.isEmpty()) {
            next = current.sublines(0, keep);
            for (const QString& line : edit.lines)
                next.add(engine::CodeLine(line));
        }
        if (next.isEmpty())
            next = engine::CodeLines::initial();
        // A selection made in the earlier lines survives the appended ones, so text can be
        // selected while the log grows.
        const engine::CodeLineSelection selection =
            clampedSelection(m_controller->selection(), next);
        m_controller->setValue(
            engine::CodeLineEditingValue{std::move(next), selection, engine::TextRange::empty()});
        break;
    }
    }
    if (scrollToEnd)
        scheduleScrollToEnd();
}

void PublishLogEditor::scheduleScrollToEnd()
{
    // Deferred to the event loop, so that the view can take in the new text before its extent is
    // asked for.
    QTimer::singleShot(0, this, [this] { scrollToEndWhenReady(kScrollToEndRetries); });
}

void PublishLogEditor::scrollToEndWhenReady(int retries)
{
    engine::CodeField* field = m_editor->field();
    if (field == nullptr)
        return;
    field->layout().ensureLayout();
    const std::optional<double> extent = field->layout().maxVerticalScrollExtent();
    // The extent may not be known yet. Starting with 3 retries, this makes up to four attempts,
    // one per pass of the event loop, and then gives up.
    if (!extent) {
        if (retries > 0)
            QTimer::singleShot(0, this, [this, retries] { scrollToEndWhenReady(retries - 1); });
        return;
    }
    const double target = *extent;
    const double from = field->scroller().verticalPixels();
    // A target of 0 or less means that the text fits, and a distance below one pixel is not worth
    // an animation.
    if (!std::isfinite(target) || target <= 0 || std::abs(target - from) < 1)
        return;
    if (m_scrollAnimation == nullptr) {
        m_scrollAnimation = new QVariantAnimation(this);
        m_scrollAnimation->setDuration(kScrollToEndMs);
        m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) {
                    m_editor->field()->scroller().jumpVertical(value.toDouble());
                });
    }
    // New lines can arrive in the middle of a scroll; the animation then starts again from the
    // current position towards the new end.
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(from);
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

void PublishLogEditor::handleNoActiveSession()
{
    // Set before anything else, as refresh() and startPolling() both return early on it.
    m_sessionLost = true;
    m_pollTimer.reset();
    // Posted, so that the callback runs after the coroutine that found the session missing has
    // returned, not from inside it.
    QTimer::singleShot(0, this, [this] {
        if (m_options.onNoActiveSession)
            m_options.onNoActiveSession();
    });
}

void PublishLogEditor::toggleSoftWrap()
{
    m_wordWrap = !m_wordWrap;
    m_editor->setWordWrap(m_wordWrap);
    PublishLogLevelFilterRepository(m_services.preferences).saveWordWrap(m_wordWrap);
    emit viewOptionsChanged();
}

bool PublishLogEditor::toggleLogLevelFilter(PublishLogLevel level)
{
    PublishLogLevelSet next = m_enabledLevels;
    if (next.contains(level)) {
        // The last enabled level cannot be switched off: the document reads an empty set as all
        // levels, so the filter would open up instead of closing. False tells the caller that
        // nothing changed.
        if (next.size() <= 1)
            return false;
        next.removeAll(level);
    } else {
        next.append(level);
    }
    m_enabledLevels = PublishLogLevels::ordered(next);
    applyEdit(m_document.setEnabledLevels(m_enabledLevels), false);
    PublishLogLevelFilterRepository(m_services.preferences).saveEnabledLevels(m_enabledLevels);
    emit viewOptionsChanged();
    return true;
}

std::optional<PublishLogCopyScope> PublishLogEditor::copyText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A selection wins; without one the lines that pass the level filter are copied, not the whole
    // file. When no text is visible the clipboard keeps its content.
    if (!m_controller->selection().isCollapsed()) {
        const QString selected = m_controller->selectedText();
        if (!selected.isEmpty()) {
            clipboard->setText(selected);
            return PublishLogCopyScope::selected;
        }
    }
    const QString visible = m_document.visibleLines().join(QLatin1Char('\n'));
    if (visible.isEmpty())
        return std::nullopt;
    clipboard->setText(visible);
    return PublishLogCopyScope::full;
}

// The title is taken by value because the coroutine still needs it after the caller's argument may
// be gone.
QCoro::Task<std::optional<PublishLogFilePayload>>
PublishLogEditor::readLogFileForDownload(QString title)
{
    QPointer<PublishLogEditor> self(this);
    const std::optional<QString> path = co_await resolveCurrentLogPath();
    if (!self || !path || path->isEmpty() || !QFile::exists(*path))
        co_return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPublishLogEditor).noquote()
            << "Reading the log file failed:" << file.errorString();
        co_return std::nullopt;
    }
    // These are the file's bytes as they are on disk, including the lines that the level filter
    // hides in the editor.
    co_return PublishLogFilePayload{file.readAll(), downloadFileName(*path, title)};
}

QString PublishLogEditor::downloadFileName(const QString& path, const QString& title)
{
    QString name = path.section(QLatin1Char('/'), -1);
    // This happens when the path ends in a slash. The title then gives the name, with characters
    // that file systems reject replaced: `Blog: "May"` becomes `Blog_ _May_.log`.
    if (name.isEmpty()) {
        name = title.trimmed();
        for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
            name.replace(c, QLatin1Char('_'));
        // Cut before the suffix is added, so a name made from the title has at most 84 characters.
        name = name.left(kMaxTitleFileNameLength);
        if (name.isEmpty())
            name = QStringLiteral("publish-log");
    }
    // `run.LOG` stays as it is, while `run.txt` becomes `run.txt.log`.
    if (!name.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
        name += QLatin1String(".log");
    return name;
}

} // namespace mirt::publish
