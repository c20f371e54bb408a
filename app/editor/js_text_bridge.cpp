/*
 * Answers the text commands of a running script against the open editor. handle wraps run and puts
 * the command text into each failure it reports; run parses the JSON, checks the type and params,
 * then takes the branch for that type. Reads and edits go through the manager's content adapter,
 * while scrolling and templates go to the manager itself. Edits build the complete new text and
 * set it together with its selection. Branches that change something return no answer, and the
 * query branches return JSON text.
 */
#include "editor/js_text_bridge.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "commands/editor_command_manager.h"
#include "editor/editor_time_zone.h"
#include "platform/logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

MIRT_LOGGING_CATEGORY(lcJsTextBridge, "mirt.editor.js_text_bridge")

namespace mirt::editor {

namespace {

// The exception raised here is caught in handle, which adds the prefix and the command, so the
// message needs to name only the cause.
[[noreturn]] void failCommand(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

QString jsonString(const QString& text)
{
    // A top-level string is written through an array, then unwrapped.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Compact output has exactly one bracket byte at each end, so ["a"] becomes "a" with the
    // quotes and escapes kept.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A parameter of one command, read with its JSON type.
class CommandParams final {
public:
    explicit CommandParams(QJsonObject params) : m_params(std::move(params)) {}

    [[nodiscard]] QString text(const QString& key) const
    {
        const QJsonValue value = required(key);
        if (!value.isString())
            failCommand(QStringLiteral("parameter \"%1\" must be a string").arg(key));
        return value.toString();
    }
    [[nodiscard]] std::optional<QString> optionalText(const QString& key) const
    {
        // An explicit null counts as not given, but a value of another wrong type still fails in
        // text().
        if (absent(key))
            return std::nullopt;
        return text(key);
    }
    [[nodiscard]] int integer(const QString& key) const
    {
        const QJsonValue value = required(key);
        const double number = value.toDouble();
        if (!value.isDouble() || number != static_cast<double>(static_cast<qint64>(number)))
            failCommand(QStringLiteral("parameter \"%1\" must be an integer").arg(key));
        // Offsets are clamped later; keep huge values inside int.
        return static_cast<int>(std::clamp<qint64>(static_cast<qint64>(number), -1'000'000'000,
                                                   1'000'000'000));
    }
    [[nodiscard]] std::optional<int> optionalInteger(const QString& key) const
    {
        if (absent(key))
            return std::nullopt;
        return integer(key);
    }
    [[nodiscard]] bool optionalBool(const QString& key) const
    {
        if (absent(key))
            return false;
        const QJsonValue value = m_params.value(key);
        if (!value.isBool())
            failCommand(QStringLiteral("parameter \"%1\" must be a boolean").arg(key));
        return value.toBool();
    }

private:
    [[nodiscard]] bool absent(const QString& key) const
    {
        return !m_params.contains(key) || m_params.value(key).isNull();
    }
    [[nodiscard]] QJsonValue required(const QString& key) const
    {
        if (absent(key))
            failCommand(QStringLiteral("missing parameter \"%1\"").arg(key));
        return m_params.value(key);
    }

    QJsonObject m_params;
};

// Both ends are valid results: an offset equal to length is the position after the last code unit.
// length must not be negative.
int clampTo(int offset, int length)
{
    return std::clamp(offset, 0, length);
}

} // namespace

std::optional<QString> JsTextBridge::handle(const QString& commandJson)
{
    try {
        return run(commandJson);
    } catch (const std::exception& error) {
        throw std::runtime_error((kFailurePrefix + QString::fromUtf8(error.what()) +
                                  kCommandSeparator + commandJson)
                                     .toStdString());
    }
}

QString JsTextBridge::localeTag(const QLocale& locale)
{
    // The C locale has no language code that a script could use, so it is reported as English.
    if (locale.language() == QLocale::C)
        return QStringLiteral("en");
    // QLocale already maps deprecated codes (iw, DD) to their current forms.
    QString tag = QLocale::languageToCode(locale.language());
    if (locale.territory() != QLocale::AnyTerritory)
        tag += QLatin1Char('-') + QLocale::territoryToCode(locale.territory());
    return tag;
}

std::optional<QString> JsTextBridge::run(const QString& commandJson)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(commandJson.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        failCommand(QStringLiteral("invalid JSON: ") + parseError.errorString());
    if (!document.isObject())
        failCommand(QStringLiteral("the command is not a JSON object"));
    const QJsonObject object = document.object();
    const QJsonValue typeValue = object.value(QStringLiteral("type"));
    const QString type = typeValue.isString() ? typeValue.toString() : QString();
    // The applyTemplate code at the end of run has no test of its own and relies on this list. A
    // type added here without a branch that returns would be executed as a template.
    static const QStringList kTypes{
        QStringLiteral("getAllText"),   QStringLiteral("getSelection"),
        QStringLiteral("replaceRange"), QStringLiteral("insertText"),
        QStringLiteral("setText"),      QStringLiteral("setSelection"),
        QStringLiteral("scrollToCursor"), QStringLiteral("getLocale"),
        QStringLiteral("getTimeZone"),  QStringLiteral("applyTemplate")};
    // The message shows the type as it was given. A string appears without quotes, a missing type
    // as null, and another value as its JSON, taken from a one-element array: [5] gives 5.
    if (!typeValue.isString() || !kTypes.contains(type)) {
        const QString given =
            typeValue.isUndefined() || typeValue.isNull()
                ? QStringLiteral("null")
                : (typeValue.isString()
                       ? typeValue.toString()
                       : QString::fromUtf8(QJsonDocument(QJsonArray{typeValue})
                                               .toJson(QJsonDocument::Compact)
                                               .chopped(1)
                                               .mid(1)));
        failCommand(QStringLiteral("Unknown command type: ") + given);
    }
    const QJsonValue paramsValue = object.value(QStringLiteral("params"));
    // The object is required for each command, even for those that read no parameter, such as
    // getAllText; an empty one will do.
    if (!paramsValue.isObject())
        failCommand(QStringLiteral("\"params\" must be an object"));
    const CommandParams params(paramsValue.toObject());

    commands::CodeLineEditingControllerAdapter& adapter = m_manager.contentAdapter();
    // Text and selection travel in one value inside one revocable operation, so the adapter is
    // never given the new text with a selection meant for the old.
    const auto replaceWhole = [&adapter](const QString& text, int base, int extent) {
        adapter.runRevocableOp([&] {
            engine::TextEditingValue value;
            value.text = text;
            value.selection = engine::TextSelection{.baseOffset = base, .extentOffset = extent};
            adapter.setValue(value);
        });
    };
    // Expects clamped offsets with start not after end. With the text abcdef, start 1, end 3 and
    // XYZ inserted, the result is aXYZdef and the caret lands at 1 + 3 = 4, right after the
    // insertion.
    const auto replaceRange = [&](int start, int end, const QString& inserted) {
        const QString text = adapter.text();
        const int caret = start + static_cast<int>(inserted.size());
        replaceWhole(text.left(start) + inserted + text.mid(end), caret, caret);
    };

    if (type == u"getAllText")
        return jsonString(adapter.text());
    if (type == u"getSelection") {
        const int length = static_cast<int>(adapter.text().size());
        const engine::TextSelection selection = adapter.selection();
        // The selection's offsets are clamped before use, so a position of -1 is reported as 0 and
        // mid gets a range inside the text.
        const int start = clampTo(selection.start(), length);
        const int end = clampTo(selection.end(), length);
        // Written in this order: start, end, text.
        const QString text = start < end ? adapter.text().mid(start, end - start) : QString();
        // The text has to be filled in last. Each arg call replaces the lowest placeholder in the
        // whole string, so a %2 inside the note's own text would be taken for a placeholder by a
        // later call.
        return QStringLiteral("{\"start\":%1,\"end\":%2,\"text\":%3}")
            .arg(start)
            .arg(std::max(start, end))
            .arg(jsonString(text));
    }
    if (type == u"replaceRange") {
        const QString text = params.text(QStringLiteral("text"));
        const int length = static_cast<int>(adapter.text().size());
        const int a = clampTo(params.integer(QStringLiteral("start")), length);
        const int b = clampTo(params.integer(QStringLiteral("end")), length);
        // The offsets may come in either order. In a text of length 6, start 9 and end 4 clamp to
        // 6 and 4, and the range 4 to 6 is replaced.
        replaceRange(std::min(a, b), std::max(a, b), text);
        return std::nullopt;
    }
    if (type == u"insertText") {
        const QString text = params.text(QStringLiteral("text"));
        const std::optional<int> offset = params.optionalInteger(QStringLiteral("offset"));
        const int length = static_cast<int>(adapter.text().size());
        // Without an offset the text goes in at the start of the selection. The range is empty, so
        // selected text is kept, not overwritten.
        const int at = clampTo(offset.value_or(clampTo(adapter.selection().start(), length)), length);
        replaceRange(at, at, text);
        return std::nullopt;
    }
    if (type == u"setText") {
        const QString text = params.text(QStringLiteral("text"));
        const std::optional<int> start = params.optionalInteger(QStringLiteral("start"));
        const std::optional<int> end = params.optionalInteger(QStringLiteral("end"));
        const int length = static_cast<int>(text.size());
        // Offsets refer to the new text, not the one being replaced. Each missing one defaults to
        // its end: with neither given the caret goes to the end, and with only start given the
        // selection runs from there to the end.
        const int a = clampTo(start.value_or(length), length);
        const int b = clampTo(end.value_or(length), length);
        if (std::abs(length - static_cast<int>(adapter.text().size())) > kLargeLengthChange)
            qCWarning(lcJsTextBridge) << "警告：文本长度变化过大，可能存在并发冲突";
        replaceWhole(text, std::min(a, b), std::max(a, b));
        return std::nullopt;
    }
    if (type == u"setSelection") {
        const int length = static_cast<int>(adapter.text().size());
        const int a = clampTo(params.integer(QStringLiteral("start")), length);
        const int b = clampTo(params.integer(QStringLiteral("end")), length);
        // The smaller offset becomes the base, so a script can't create a backward selection.
        adapter.setSelection(engine::TextSelection{.baseOffset = std::min(a, b),
                                                   .extentOffset = std::max(a, b)});
        return std::nullopt;
    }
    if (type == u"scrollToCursor") {
        m_manager.scrollCursorIntoView();
        return std::nullopt;
    }
    if (type == u"getLocale")
        return jsonString(localeTag(QLocale::system()));
    if (type == u"getTimeZone")
        return jsonString(currentTimeZone());
    // applyTemplate
    const QString source = params.text(QStringLiteral("templateSource"));
    // The parameters are all read before the manager is called, so one of the wrong type fails
    // before the template is applied. A missing linePrefix is passed on as none and a missing
    // useNumberedPrefix as false.
    const std::optional<QString> linePrefix = params.optionalText(QStringLiteral("linePrefix"));
    const bool numbered = params.optionalBool(QStringLiteral("useNumberedPrefix"));
    m_manager.applyTemplate(source, linePrefix, numbered);
    m_manager.scrollCursorIntoView();
    return std::nullopt;
}

} // namespace mirt::editor
