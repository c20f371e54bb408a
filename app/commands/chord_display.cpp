/*
 * Builds the label text of a chord from either its text or its activator. Text is parsed first and
 * then follows the activator path, where the platform decides between symbols assembled here and
 * the wording of QKeySequence. Text that does not parse comes back as given, so the caller still
 * has something to show.
 */
#include "commands/chord_display.h"

#include "commands/chord_parser.h"

#include <QKeySequence>

namespace mirt::commands {

namespace {

QString macMainKeyLabel(const LogicalKey& key)
{
    switch (key.qtKey()) {
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_PageUp:
        return QStringLiteral("PgUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PgDn");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Return:
        return QStringLiteral("↩");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Backspace:
        return QStringLiteral("⌫");
    case Qt::Key_Delete:
        return QStringLiteral("⌦");
    case Qt::Key_Space:
        return QStringLiteral("Space");
    default:
        break;
    }
    // Function keys are tried before characters; a key with no symbol, function number or
    // character ends at its portable label.
    if (const int number = key.functionNumber(); number > 0)
        return QStringLiteral("F%1").arg(number);
    // Letters upper case, digits and punctuation as themselves.
    if (const QChar c = key.character(); !c.isNull())
        return QString(c.toUpper());
    return key.portableLabel();
}

QString formatMac(const ChordActivator& activator)
{
    // The order of these tests fixes the order of the symbols, so "ctrl+alt+k" and "alt+ctrl+k"
    // both read ⌥⌃K.
    QString label;
    if (activator.shift)
        label += QStringLiteral("⇧");
    if (activator.alt)
        label += QStringLiteral("⌥");
    if (activator.meta)
        label += QStringLiteral("⌘");
    if (activator.control)
        label += QStringLiteral("⌃");
    return label + macMainKeyLabel(activator.key);
}

} // namespace

QString ChordDisplay::formatChord(const QString& text, ChordPlatform platform)
{
    const auto activator = ChordParser::tryParse(text, platform);
    return activator ? formatActivator(*activator, platform) : text;
}

QString ChordDisplay::formatActivator(const ChordActivator& activator, ChordPlatform platform)
{
    if (platform == ChordPlatform::macOS)
        return formatMac(activator);
    // macOS has already returned, so Control and Meta go to Qt without the exchange that
    // qtModifiers makes there. Naming the platform explicitly keeps the result independent of the
    // system the code runs on.
    const QKeyCombination combination(activator.qtModifiers(ChordPlatform::other),
                                      activator.key.qtKey());
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

} // namespace mirt::commands
