#include "pdf/pdf_math_renderer.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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

// The engine's compiler warns, hundreds of times, about the minified components' own style.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

void quietScriptCompiler(QLoggingCategory* category)
{
    if (g_previousFilter) {
        g_previousFilter(category);
    }
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0) {
        category->setEnabled(QtWarningMsg, false);
    }
}

void prepareOnce()
{
    registerMathJaxResources();
    g_previousFilter = QLoggingCategory::installFilter(quietScriptCompiler);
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

    // Each distinct formula is typeset once.
    std::map<std::pair<std::string, bool>, std::size_t> index;
    std::vector<std::size_t> slotOf(requests.size());
    std::vector<const PdfMathRequest*> distinct;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto [it, added] =
            index.emplace(std::make_pair(requests[i].tex, requests[i].display), distinct.size());
        if (added) {
            distinct.push_back(&requests[i]);
        }
        slotOf[i] = it->second;
    }

    std::vector<std::optional<PdfMathSvg>> typeset(distinct.size());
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
        answers[i] = typeset[slotOf[i]];
    }
    return answers;
}

} // namespace vesko::pdf
