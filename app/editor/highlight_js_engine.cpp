/*
 * Loads a JavaScript highlighter from the resources piece by piece and turns its flat answers into
 * runs. Warming up queues steps on the event loop: the first builds the engine and the core, later
 * ones register grammars until their time is used up, and the last settles the state and tells the
 * listeners. Highlighting answers only in the ready state and adds its running time to a total
 * that is cleared once control returns to the event loop.
 */
#include "editor/highlight_js_engine.h"

#include "editor/code_block_languages.h"
#include "platform/logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QVariantList>

MIRT_LOGGING_CATEGORY(lcHighlightJs, "mirt.editor.highlightjs")

// The resources live in a static library: registered by name before the first read.
static void initHighlightJsResources()
{
    Q_INIT_RESOURCE(highlightjs);
}

namespace mirt::editor {

namespace {

// Grammars registered in one loading step at most this long, so a step stays within a frame.
constexpr qint64 kLoadStepBudgetNs = 6'000'000;

QLoggingCategory::CategoryFilter gPreviousFilter = nullptr;

// The JavaScript engine's compiler warns about the bundled code's style (names used before
// their declaration in closures); those lines are noise for this application.
void quietCompilerFilter(QLoggingCategory* category)
{
    // Runs first so that the rules already in force set every category; only the one warning level
    // is changed afterwards.
    if (gPreviousFilter)
        gPreviousFilter(category);
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0)
        category->setEnabled(QtWarningMsg, false);
}

bool isBmpIdentifierStart(char16_t c)
{
    const QChar::Category category = QChar::category(char32_t(c));
    // The range test relies on QChar listing its five letter categories next to each other, from
    // uppercase to other.
    return (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other) ||
           category == QChar::Number_Letter || c == u'_';
}

bool isBmpLetter(char16_t c)
{
    const QChar::Category category = QChar::category(char32_t(c));
    return category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other;
}

bool isBmpIdentifierPart(char16_t c)
{
    const QChar::Category category = QChar::category(char32_t(c));
    return isBmpIdentifierStart(c) || category == QChar::Mark_NonSpacing ||
           category == QChar::Mark_SpacingCombining || category == QChar::Number_DecimalDigit ||
           category == QChar::Punctuation_Connector;
}

// The Basic Multilingual Plane characters of a property as the inside of a character class.
template <typename Predicate> QString bmpRanges(Predicate inClass)
{
    QString out;
    const auto escape = [](int c) { return QStringLiteral("\\u%1").arg(c, 4, 16, QChar(u'0')); };
    int first = -1;
    for (int c = 0; c <= 0x10000; ++c) {
        const bool in = c < 0x10000 && (c < 0xD800 || c > 0xDFFF) && inClass(char16_t(c));
        if (in && first < 0)
            first = c;
        if (!in && first >= 0) {
            out += first == c - 1 ? escape(first) : escape(first) + u'-' + escape(c - 1);
            first = -1;
        }
    }
    return out;
}

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString describeError(const QJSValue& error)
{
    return QStringLiteral("%1 (line %2)")
        .arg(error.toString())
        .arg(error.property(QStringLiteral("lineNumber")).toInt());
}

} // namespace

HighlightJsEngine& HighlightJsEngine::instance()
{
    // Never destroyed: the JavaScript engine belongs to the application object and goes with it.
    static auto* engine = new HighlightJsEngine();
    return *engine;
}

HighlightJsEngine::State HighlightJsEngine::state() const
{
    // The JavaScript engine went with an application object (tests): start over.
    if (m_state == State::ready && !m_engine)
        return State::cold;
    return m_state;
}

void HighlightJsEngine::warmUp()
{
    // Asks state() rather than m_state, so an engine that went with its application object is
    // loaded again. A failed load stays failed and is not retried.
    if (state() != State::cold)
        return;
    m_state = State::loading;
    m_nextGrammar = -1;
    scheduleStep();
}

bool HighlightJsEngine::warmUpNow()
{
    if (state() == State::cold) {
        m_state = State::loading;
        m_nextGrammar = -1;
    }
    // Also takes over a load that warmUp has begun; the step still queued then finds the state
    // changed and does nothing.
    while (state() == State::loading)
        loadStep();
    return state() == State::ready;
}

void HighlightJsEngine::scheduleStep()
{
    // Each step queues the next instead of looping, which lets input and paint events run in
    // between.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            if (m_state != State::loading)
                return;
            loadStep();
            if (m_state == State::loading)
                scheduleStep();
        },
        Qt::QueuedConnection);
}

void HighlightJsEngine::loadStep()
{
    // A negative index marks a fresh load. A missing engine in the middle of loading also starts
    // over, because the grammars registered so far went with it. Building the core takes a whole
    // step; grammars begin with the next one.
    if (m_nextGrammar < 0 || !m_engine) {
        m_compiled.clear();
        m_failedGrammars.clear();
        m_registrations.clear();
        if (!loadCore()) {
            finish(State::failed);
            return;
        }
        m_nextGrammar = 0;
        return;
    }
    const QStringList& grammars = CodeBlockLanguages::grammars();
    QElapsedTimer timer;
    timer.start();
    // The time is checked before each grammar, so a step can overrun by the length of one
    // registration. The index advances whether or not registration succeeds, so a bad grammar
    // cannot stall loading.
    while (m_nextGrammar < grammars.size() && timer.nsecsElapsed() < kLoadStepBudgetNs)
        registerGrammar(grammars.at(m_nextGrammar++));
    // Ready does not mean that every grammar registered; highlight() turns away those that failed.
    if (m_nextGrammar >= grammars.size())
        finish(State::ready);
}

bool HighlightJsEngine::loadCore()
{
    initHighlightJsResources();
    // Installed once per process although the core may load again: a second installation would
    // return this same filter as the previous one, and it would then call itself without end.
    static const bool quieted = [] {
        gPreviousFilter = QLoggingCategory::installFilter(quietCompilerFilter);
        return true;
    }();
    (void)quieted;

    delete m_engine.data();
    m_engine = new QJSEngine(QCoreApplication::instance());
    QJSEngine& js = *m_engine;

    QJSValue ranges = js.newObject();
    ranges.setProperty(QStringLiteral("L"), bmpRanges(isBmpLetter));
    ranges.setProperty(QStringLiteral("XID_Start"), bmpRanges(isBmpIdentifierStart));
    ranges.setProperty(QStringLiteral("XID_Continue"), bmpRanges(isBmpIdentifierPart));
    const QJSValue prelude =
        js.evaluate(readResource(u":/highlightjs/prelude.js"_qs), u"prelude.js"_qs);
    // A script that fails to evaluate yields an error value, which is not callable and so passes
    // unchanged to the check below.
    const QJSValue preluded = prelude.isCallable() ? prelude.call({ranges}) : prelude;
    if (preluded.isError()) {
        qCWarning(lcHighlightJs) << "Preparing the code highlighter failed:"
                                 << describeError(preluded);
        return false;
    }
    m_hljs = evaluateModule(u":/highlightjs/core.js"_qs);
    if (m_hljs.isError() || !m_hljs.property(u"highlight"_qs).isCallable()) {
        qCWarning(lcHighlightJs) << "Loading the code highlighter failed:" << describeError(m_hljs);
        return false;
    }
    const QJSValue factory =
        js.evaluate(readResource(u":/highlightjs/token_runs.js"_qs), u"token_runs.js"_qs);
    m_highlightFn = factory.isCallable() ? factory.call({m_hljs}) : factory;
    if (!m_highlightFn.isCallable()) {
        qCWarning(lcHighlightJs) << "Loading the code highlighter failed:"
                                 << describeError(m_highlightFn);
        return false;
    }
    return true;
}

QJSValue HighlightJsEngine::evaluateModule(const QString& resource)
{
    QString source = readResource(resource);
    if (source.isEmpty())
        return m_engine->newErrorObject(QJSValue::URIError, u"missing "_qs + resource);
    // This engine takes `__proto__: null` in an object literal as a property named "__proto__"
    // instead of the prototype; the bundle's frozen namespace objects would then hand a null
    // to code that walks their properties.
    source.replace(u"Object.freeze({\n  __proto__: null,\n"_qs, u"Object.freeze({\n"_qs);
    QJSEngine& js = *m_engine;
    const QJSValue wrapper = js.evaluate(
        u"(function (module, exports) {\n"_qs + source + u"\nreturn module.exports;\n})"_qs,
        resource);
    // A syntax error in the script surfaces here, as the error value itself.
    if (!wrapper.isCallable())
        return wrapper;
    QJSValue module = js.newObject();
    const QJSValue exports = js.newObject();
    module.setProperty(u"exports"_qs, exports);
    return wrapper.call({module, exports});
}

bool HighlightJsEngine::registerGrammar(const QString& grammar)
{
    const QJSValue definition = evaluateModule(u":/highlightjs/languages/"_qs + grammar + u".js"_qs);
    QJSValue result = definition;
    if (definition.isCallable()) {
        // Called with the highlighter as `this`, as a method call in JavaScript would be.
        result = m_hljs.property(u"registerLanguage"_qs)
                     .callWithInstance(m_hljs, {grammar, definition});
    }
    // An export that is not a function counts as a failure too, even when it is no error value.
    if (result.isError() || !definition.isCallable()) {
        qCWarning(lcHighlightJs) << "Registering the code grammar failed:" << grammar
                                 << describeError(result);
        m_failedGrammars.insert(grammar);
        return false;
    }
    ++m_registrations[grammar];
    return true;
}

void HighlightJsEngine::finish(State state)
{
    m_state = state;
    if (state == State::failed) {
        delete m_engine.data();
        m_hljs = QJSValue();
        m_highlightFn = QJSValue();
    }
    // Comes last, so that a listener asking for the state or for highlighting meets the settled
    // engine.
    m_stateNotifier.notifyListeners();
}

std::optional<CodeHighlightRuns> HighlightJsEngine::highlight(const QString& code,
                                                              const QString& grammar)
{
    // An unknown grammar gets no answer here, without running any script or using up frame time.
    if (state() != State::ready || m_failedGrammars.contains(grammar) ||
        !m_registrations.contains(grammar))
        return std::nullopt;
    QElapsedTimer timer;
    timer.start();
    ++m_highlightCount;
    const QJSValue answer = m_highlightFn.call({code, grammar});
    // Charged before the answer is examined, so failed runs count against the frame as well.
    charge(timer.nsecsElapsed());
    if (answer.isError() || !answer.isArray()) {
        qCWarning(lcHighlightJs) << "Code highlighting failed:" << grammar << describeError(answer);
        return std::nullopt;
    }
    m_compiled.insert(grammar);
    const QVariantList flat = answer.toVariant().toList();
    // The answer is a flat list of triples closed by the length of text covered, which must equal
    // the code's length in UTF-16 units. For five units, [0, 3, "keyword", 5] passes and gives one
    // run; a closing 4 would reject the whole answer.
    if (flat.isEmpty() || flat.last().toInt() != code.size())
        return std::nullopt;
    CodeHighlightRuns runs;
    runs.reserve(flat.size() / 3);
    // The bound leaves out the closing length: with four elements, i = 0 is read and i = 3 stops
    // the loop.
    for (qsizetype i = 0; i + 2 < flat.size(); i += 3) {
        runs.append({flat.at(i).toInt(), flat.at(i + 1).toInt(),
                     flat.at(i + 2).toString().split(u' ', Qt::SkipEmptyParts)});
    }
    return runs;
}

void HighlightJsEngine::charge(qint64 nanoseconds)
{
    m_frameSpentNs += nanoseconds;
    // One queued reset serves all charges made before the event loop reaches it, so their times
    // add up to a single total.
    if (m_frameResetQueued)
        return;
    m_frameResetQueued = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            m_frameResetQueued = false;
            m_frameSpentNs = 0;
        },
        Qt::QueuedConnection);
}

} // namespace mirt::editor
