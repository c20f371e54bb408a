#include "pdf/pdf_math_renderer.h"

#include "pdf/pdf_script_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

// Resources of a static library are registered by name, outside any namespace.
static void registerMathJaxResources()
{
    Q_INIT_RESOURCE(pdf_mathjax);
}

namespace vesko::pdf {

namespace {

constexpr const char* kComponents[] = {
    "startup.js",
    "core.js",
    "adaptors/liteDOM.js",
    "input/tex-base.js",
    "input/tex/extensions/ams.js",
    "input/tex/extensions/newcommand.js",
    "input/tex/extensions/boldsymbol.js",
    "input/tex/extensions/braket.js",
    "input/tex/extensions/enclose.js",
    "input/tex/extensions/cancel.js",
    "input/tex/extensions/color.js",
    "input/tex/extensions/extpfeil.js",
    "input/tex/extensions/html.js",
    "input/tex/extensions/mathtools.js",
    "input/tex/extensions/verb.js",
    "input/tex/extensions/textmacros.js",
    "output/svg.js",
    "output/svg/fonts/tex.js",
};
constexpr std::size_t kMaxEngines = 4;
constexpr std::size_t kFormulasPerEngine = 16;

// Formulas typeset earlier in this process, newest last: exporting the same note again, as the
// PDF page does after each change, typesets only the formulas that changed.
constexpr std::size_t kRemembered = 4096;
std::mutex g_rememberedMutex;
std::unordered_map<std::string, std::optional<PdfMathSvg>> g_remembered;
std::deque<std::string> g_rememberedOrder;

std::string rememberedKey(const PdfMathRequest& request, const std::string& colour)
{
    return colour + (request.display ? 'D' : 'I') + request.tex;
}

void remember(const std::string& key, const std::optional<PdfMathSvg>& svg)
{
    const std::lock_guard lock(g_rememberedMutex);
    if (!g_remembered.emplace(key, svg).second) {
        return;
    }
    g_rememberedOrder.push_back(key);
    if (g_rememberedOrder.size() > kRemembered) {
        g_remembered.erase(g_rememberedOrder.front());
        g_rememberedOrder.pop_front();
    }
}

void prepareOnce()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        registerMathJaxResources();
        quietScriptCompilerWarnings();
    });
}

QString resourceText(const QString& name)
{
    QFile file(QStringLiteral(":/pdf_mathjax/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The box of a MathJax SVG: its view box is in thousandths of an em, the baseline at y = 0.
std::optional<PdfMathSvg> toMathSvg(QString svg, const std::string& colour)
{
    static const QRegularExpression kViewBox(
        QStringLiteral(R"re(viewBox="(-?[0-9.]+) (-?[0-9.]+) ([0-9.]+) ([0-9.]+)")re"));
    const QRegularExpressionMatch box = kViewBox.match(svg);
    if (!svg.startsWith(QLatin1String("<svg")) || !box.hasMatch()
        || svg.contains(QLatin1String("data-mjx-error"))) {
        return std::nullopt;
    }
    PdfMathSvg out;
    const double top = box.captured(2).toDouble();
    out.widthEm = box.captured(3).toDouble() / 1000;
    out.ascentEm = -top / 1000;
    out.descentEm = (box.captured(4).toDouble() + top) / 1000;
    if (out.widthEm <= 0 || out.ascentEm + out.descentEm <= 0) {
        return std::nullopt;
    }
    svg.replace(QLatin1String("currentColor"), QString::fromStdString(colour));
    out.svg = svg.toStdString();
    return out;
}

// One JavaScript engine with MathJax loaded; lives and dies on the thread that made it.
class MathEngine final {
public:
    bool start()
    {
        m_engine = std::make_unique<QJSEngine>();
        if (m_engine->evaluate(resourceText(QStringLiteral("configure.js"))).isError()) {
            return false;
        }
        for (const char* component : kComponents) {
            const QString name = QStringLiteral("es5/") + QLatin1String(component);
            const QString source = resourceText(name);
            if (source.isEmpty() || m_engine->evaluate(source, name).isError()) {
                return false;
            }
        }
        m_convert = m_engine->evaluate(resourceText(QStringLiteral("ready.js")));
        return m_convert.isCallable();
    }

    std::optional<PdfMathSvg> convert(const PdfMathRequest& request, const std::string& colour)
    {
        const QJSValue svg =
            m_convert.call({QJSValue(QString::fromStdString(request.tex)), QJSValue(request.display)});
        if (svg.isError() || !svg.isString()) {
            return std::nullopt;
        }
        return toMathSvg(svg.toString(), colour);
    }

private:
    std::unique_ptr<QJSEngine> m_engine;
    QJSValue m_convert;
};

} // namespace

// ---- the batch

PdfMathBatch::PdfMathBatch(std::size_t size, std::string colour, Deadline deadline)
    : m_colour(std::move(colour)), m_deadline(deadline), m_answers(size)
{
}

PdfMathBatch::~PdfMathBatch() = default;

const std::optional<PdfMathSvg>& PdfMathBatch::wait(std::size_t i)
{
    static const std::optional<PdfMathSvg> kNone;
    std::unique_lock lock(m_mutex);
    const auto ready = [&] { return m_answers[i].ready; };
    if (m_deadline == Deadline::max()) {
        m_answered.wait(lock, ready);
    } else if (!m_answered.wait_until(lock, m_deadline, ready)) {
        return kNone;
    }
    return m_answers[i].svg;
}

void PdfMathBatch::abandon()
{
    const std::lock_guard lock(m_mutex);
    m_abandoned = true;
}

bool PdfMathBatch::wanted() const
{
    const std::lock_guard lock(m_mutex);
    return !m_abandoned && std::chrono::steady_clock::now() <= m_deadline;
}

void PdfMathBatch::answer(std::size_t i, std::optional<PdfMathSvg> svg)
{
    {
        const std::lock_guard lock(m_mutex);
        m_answers[i] = {std::move(svg), true};
    }
    m_answered.notify_all();
}

// ---- the engines

// Engines on detached threads of their own, each leaving after a minute without work. The Qt
// application object's destruction stops them all first, since an engine must not outlive it.
class PdfMathPool final {
public:
    struct Task {
        std::shared_ptr<PdfMathBatch> batch;
        std::vector<std::size_t> positions; // the batch's requests this formula answers
        PdfMathRequest request;
    };

    // Never destroyed: an idle engine's thread may still wait on it at exit.
    static PdfMathPool& instance()
    {
        static auto* pool = new PdfMathPool;
        return *pool;
    }

    void enqueue(std::vector<Task> tasks)
    {
        const std::lock_guard lock(m_mutex);
        stopOnQuit();
        for (Task& task : tasks) m_tasks.push_back(std::move(task));
        const std::size_t wanted = enginesFor(m_tasks.size());
        while (m_workers < wanted) {
            ++m_workers;
            std::thread([this] { work(false); }).detach();
        }
        m_wake.notify_all();
    }

    // Engines for about this many formulas begin loading now, ahead of their work.
    void warm(std::size_t formulas)
    {
        const std::lock_guard lock(m_mutex);
        stopOnQuit();
        const std::size_t wanted = enginesFor(formulas);
        while (m_workers < wanted) {
            ++m_workers;
            std::thread([this] { work(true); }).detach();
        }
    }

    std::size_t loaded()
    {
        const std::lock_guard lock(m_mutex);
        return m_loaded;
    }

private:
    static constexpr auto kIdle = std::chrono::seconds(60);

    static std::size_t enginesFor(std::size_t formulas)
    {
        return std::clamp<std::size_t>(
            (formulas + kFormulasPerEngine - 1) / kFormulasPerEngine, 1,
            std::min<std::size_t>(kMaxEngines, std::max(1u, std::thread::hardware_concurrency())));
    }

    // Under m_mutex.
    void stopOnQuit()
    {
        if (!m_stopOnQuit) {
            qAddPostRoutine([] { instance().stopAll(); });
            m_stopOnQuit = true;
        }
    }

    // Under m_mutex, which it leaves unlocked while the engine loads.
    void load(std::unique_lock<std::mutex>& lock, std::unique_ptr<MathEngine>& engine, bool& failed)
    {
        if (engine || failed) {
            return;
        }
        lock.unlock();
        engine = std::make_unique<MathEngine>();
        failed = !engine->start();
        if (failed) {
            engine.reset();
        }
        lock.lock();
        m_loaded += engine ? 1 : 0;
    }

    void stopAll()
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
        m_stopped.wait(lock, [this] { return m_workers == 0; });
        m_stopping = false;
        m_stopOnQuit = false;
    }

    void work(bool loadNow)
    {
        std::unique_ptr<MathEngine> engine;
        bool failed = false;
        std::unique_lock lock(m_mutex);
        if (loadNow && !m_stopping) {
            load(lock, engine, failed);
        }
        for (;;) {
            if (m_tasks.empty()) {
                const bool woken = !m_stopping && m_wake.wait_for(lock, kIdle, [this] {
                    return !m_tasks.empty() || m_stopping;
                });
                if (!woken || m_tasks.empty()) {
                    break;
                }
            }
            Task task = std::move(m_tasks.front());
            m_tasks.pop_front();
            const bool stopping = m_stopping;
            lock.unlock();
            std::optional<PdfMathSvg> svg;
            bool typeset = false;
            if (!stopping && task.batch->wanted()) {
                if (!engine && !failed) {
                    lock.lock();
                    load(lock, engine, failed);
                    lock.unlock();
                }
                if (engine) {
                    svg = engine->convert(task.request, task.batch->m_colour);
                    typeset = true;
                }
            }
            // Only answers an engine gave: a formula cut off by the deadline may typeset next time.
            if (typeset) {
                remember(rememberedKey(task.request, task.batch->m_colour), svg);
            }
            for (const std::size_t at : task.positions) task.batch->answer(at, svg);
            lock.lock();
        }
        const bool wasLoaded = engine != nullptr;
        lock.unlock();
        engine.reset();
        lock.lock();
        m_loaded -= wasLoaded ? 1 : 0;
        --m_workers;
        m_stopped.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_stopped;
    std::deque<Task> m_tasks;
    std::size_t m_workers = 0;
    std::size_t m_loaded = 0;
    bool m_stopping = false;
    bool m_stopOnQuit = false;
};

std::shared_ptr<PdfMathBatch> PdfMathRenderer::start(const std::vector<PdfMathRequest>& requests,
                                                     const std::string& colour, Deadline deadline)
{
    auto batch = std::make_shared<PdfMathBatch>(requests.size(), colour, deadline);
    if (requests.empty()) {
        return batch;
    }
    if (QCoreApplication::instance() == nullptr) {
        for (std::size_t i = 0; i < requests.size(); ++i) batch->answer(i, std::nullopt);
        return batch;
    }
    prepareOnce();

    // Each distinct formula is typeset once, and only when not remembered.
    std::map<std::pair<std::string, bool>, std::size_t> index;
    std::vector<PdfMathPool::Task> tasks;
    {
        const std::lock_guard lock(g_rememberedMutex);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const auto known = g_remembered.find(rememberedKey(requests[i], colour));
            if (known != g_remembered.end()) {
                batch->answer(i, known->second);
                continue;
            }
            const auto [it, added] =
                index.emplace(std::make_pair(requests[i].tex, requests[i].display), tasks.size());
            if (added) {
                tasks.push_back({batch, {}, requests[i]});
            }
            tasks[it->second].positions.push_back(i);
        }
    }
    if (!tasks.empty()) {
        PdfMathPool::instance().enqueue(std::move(tasks));
    }
    return batch;
}

std::vector<std::optional<PdfMathSvg>>
PdfMathRenderer::render(const std::vector<PdfMathRequest>& requests, const std::string& colour,
                        Deadline deadline)
{
    const std::shared_ptr<PdfMathBatch> batch = start(requests, colour, deadline);
    std::vector<std::optional<PdfMathSvg>> answers;
    answers.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) answers.push_back(batch->wait(i));
    batch->abandon();
    return answers;
}

void PdfMathRenderer::prepare(std::size_t formulas)
{
    if (formulas == 0 || QCoreApplication::instance() == nullptr) {
        return;
    }
    prepareOnce();
    PdfMathPool::instance().warm(formulas);
}

std::size_t PdfMathRenderer::loadedEngines()
{
    return PdfMathPool::instance().loaded();
}

} // namespace vesko::pdf
