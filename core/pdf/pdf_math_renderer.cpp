#include "pdf/pdf_math_renderer.h"

#include "pdf/pdf_script_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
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

constexpr const char* kComponents[] = {"startup.js",   "core.js",       "adaptors/liteDOM.js",
                                       "input/tex-full.js", "output/svg.js",
                                       "output/svg/fonts/tex.js"};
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

void prepareOnce()
{
    registerMathJaxResources();
    quietScriptCompilerWarnings();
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

std::vector<std::optional<PdfMathSvg>>
PdfMathRenderer::render(const std::vector<PdfMathRequest>& requests, const std::string& colour,
                        Deadline deadline)
{
    std::vector<std::optional<PdfMathSvg>> answers(requests.size());
    if (requests.empty() || QCoreApplication::instance() == nullptr) {
        return answers;
    }
    static std::once_flag registered;
    std::call_once(registered, prepareOnce);

    // Each distinct formula is typeset once, and only when not remembered.
    std::map<std::pair<std::string, bool>, std::size_t> index;
    std::vector<std::size_t> slotOf(requests.size(), SIZE_MAX);
    std::vector<const PdfMathRequest*> distinct;
    {
        const std::lock_guard lock(g_rememberedMutex);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const auto known = g_remembered.find(rememberedKey(requests[i], colour));
            if (known != g_remembered.end()) {
                answers[i] = known->second;
                continue;
            }
            const auto [it, added] = index.emplace(
                std::make_pair(requests[i].tex, requests[i].display), distinct.size());
            if (added) {
                distinct.push_back(&requests[i]);
            }
            slotOf[i] = it->second;
        }
    }
    if (distinct.empty()) {
        return answers;
    }

    std::vector<std::optional<PdfMathSvg>> typeset(distinct.size());
    std::vector<char> done(distinct.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        MathEngine engine;
        if (!engine.start()) {
            return;
        }
        for (std::size_t i = next++; i < distinct.size(); i = next++) {
            if (std::chrono::steady_clock::now() > deadline) {
                return;
            }
            typeset[i] = engine.convert(*distinct[i], colour);
            done[i] = 1;
        }
    };
    const std::size_t engines = std::clamp<std::size_t>(
        (distinct.size() + kFormulasPerEngine - 1) / kFormulasPerEngine, 1,
        std::min<std::size_t>(kMaxEngines, std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < engines; ++i) {
        threads.emplace_back(work);
    }
    // The calling thread takes a share too, so a short note starts no thread at all.
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (slotOf[i] != SIZE_MAX) answers[i] = typeset[slotOf[i]];
    }
    const std::lock_guard lock(g_rememberedMutex);
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        // Only answers an engine gave: a formula cut off by the deadline may typeset next time.
        if (!done[i] || !g_remembered.emplace(rememberedKey(*distinct[i], colour), typeset[i]).second) {
            continue;
        }
        g_rememberedOrder.push_back(rememberedKey(*distinct[i], colour));
        if (g_rememberedOrder.size() > kRemembered) {
            g_remembered.erase(g_rememberedOrder.front());
            g_rememberedOrder.pop_front();
        }
    }
    return answers;
}

} // namespace vesko::pdf
