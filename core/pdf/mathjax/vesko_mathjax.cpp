// The formula typesetter of the PDF export: MathJax in a JavaScript engine of its own, one
// process per engine. Engines in threads of one process slowed each other down two and a half
// times: the script heap commits and releases its memory on every collection, and each change of
// the process's memory map interrupts every thread of the process on its processor.
//
// Reads requests from standard input and answers on standard output (pdf_math_wire.h); leaves
// when its input closes.

#include "pdf/pdf_math_wire.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>

#include <cerrno>
#include <string>
#include <unistd.h>

namespace {

namespace wire = vesko::pdf::math_wire;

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

QString resourceText(const QString& name)
{
    QFile file(QStringLiteral(":/pdf_mathjax/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

bool readAll(char* out, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(STDIN_FILENO, out, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(STDOUT_FILENO, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool answer(const QByteArray* svg)
{
    char header[wire::kHeaderSize];
    wire::encode({svg ? std::uint8_t(1) : std::uint8_t(0),
                  svg ? static_cast<std::uint32_t>(svg->size()) : 0U},
                 header);
    return writeAll(header, sizeof header) && (!svg || writeAll(svg->constData(), svg->size()));
}

// The function that turns one TeX formula into an SVG document, or an empty value.
QJSValue loadMathJax(QJSEngine& engine)
{
    if (engine.evaluate(resourceText(QStringLiteral("configure.js"))).isError()) {
        return {};
    }
    for (const char* component : kComponents) {
        const QString name = QStringLiteral("es5/") + QLatin1String(component);
        const QString source = resourceText(name);
        if (source.isEmpty() || engine.evaluate(source, name).isError()) {
            return {};
        }
    }
    return engine.evaluate(resourceText(QStringLiteral("ready.js")));
}

} // namespace

int main(int argc, char** argv)
{
    // The bundled minified code draws hundreds of style warnings from the script compiler.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.compiler.warning=false"));
    QCoreApplication app(argc, argv);
    QJSEngine engine;
    const QJSValue convert = loadMathJax(engine);
    if (!convert.isCallable() || !writeAll(&wire::kReady, 1)) {
        return 1;
    }
    std::string tex;
    for (;;) {
        char header[wire::kHeaderSize];
        if (!readAll(header, sizeof header)) {
            return 0;
        }
        const wire::Header request = wire::decode(header);
        if (request.size > wire::kMaxTex) {
            return 1;
        }
        tex.resize(request.size);
        if (!readAll(tex.data(), tex.size())) {
            return 0;
        }
        const QJSValue svg = convert.call(
            {QJSValue(QString::fromUtf8(tex.data(), static_cast<qsizetype>(tex.size()))),
             QJSValue(request.flag != 0)});
        const QByteArray out = svg.isString() ? svg.toString().toUtf8() : QByteArray();
        if (!answer(out.isEmpty() || out.size() > qsizetype(wire::kMaxSvg) ? nullptr : &out)) {
            return 0;
        }
    }
}
