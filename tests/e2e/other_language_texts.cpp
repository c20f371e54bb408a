/*
 * Walks widget trees, gathers the texts the widgets carry together with the place each was found,
 * and picks out those written in the language that is not in effect. Gathering starts from given
 * roots or from the top-level widgets and visits each widget once, stripping markup and mnemonic
 * marks before a text is stored. Judging works on the stored list alone, so one gathered list can
 * be checked for either language without touching the widgets again.
 */
#include "other_language_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace {

// Gives the class, a space, then up to three object names nearest the widget, outermost first. A
// nameless QLabel in "row" in "list", with no names above, gives "QLabel list/row".
QString where(const QWidget* widget)
{
    QStringList names;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            names.prepend(w->objectName());
        // Checked after the name is added, so a window's own name still counts, while its parent's
        // names do not.
        if (w->isWindow() || names.size() == 3)
            break;
    }
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
           names.join(QLatin1Char('/'));
}

QString plain(const QString& text)
{
    // Markup is turned into plain text first, otherwise tag names such as "span" would be judged
    // as Latin words.
    QString shown = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText()
                                              : text;
    // Mnemonic marks would split a word: "&Save" has to be compared as "Save".
    return shown.remove(QLatin1Char('&')).trimmed();
}

void collect(QWidget* widget, QList<ShownText>& out)
{
    const QString at = where(widget);
    // Drops texts that are empty once cleaned, so the result holds only something to read.
    const auto add = [&](const QString& text, const char* what) {
        const QString shown = plain(text);
        if (!shown.isEmpty())
            out.append({shown, at + QLatin1Char(' ') + QLatin1String(what)});
    };
    if (auto* label = qobject_cast<QLabel*>(widget))
        add(label->text(), "text");
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        add(button->text(), "text");
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        add(line->placeholderText(), "placeholder");
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        add(edit->placeholderText(), "placeholder");
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        add(edit->placeholderText(), "placeholder");
    // Items are read from the combo box itself, so they are found even while its popup is closed.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        for (int i = 0; i < combo->count(); ++i)
            add(combo->itemText(i), "item");
    if (auto* tabs = qobject_cast<QTabBar*>(widget))
        for (int i = 0; i < tabs->count(); ++i) {
            add(tabs->tabText(i), "tab");
            add(tabs->tabToolTip(i), "tab tool tip");
        }
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        add(group->title(), "title");
    if (auto* menu = qobject_cast<QMenu*>(widget))
        add(menu->title(), "title");
    add(widget->toolTip(), "tool tip");
    add(widget->accessibleName(), "accessible name");
    add(widget->accessibleDescription(), "accessible description");
    if (widget->isWindow())
        add(widget->windowTitle(), "window title");
    // Menu entries are actions, not child widgets, so the walk over children would miss them.
    for (QAction* action : widget->actions()) {
        add(action->text(), "action");
        if (QMenu* menu = action->menu())
            add(menu->title(), "menu title");
    }
}

// Names and abbreviations that stay Latin in Chinese texts.
const QSet<QString>& names()
{
    // Built once, on first use. Entries must be lower case because isOtherLanguage() lowers each
    // word before looking it up: "PDF" is found as "pdf".
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char* word :
             {"markdown", "pdf", "html", "css", "js", "javascript", "json", "yaml", "url", "urls",
              "id", "api", "png", "jpg", "jpeg", "svg", "gif", "webp", "zip", "px", "mirt", "pt", "ok", "ctrl",
              "shift", "alt", "esc", "cmd", "meta", "del",
              "github", "git", "ai", "ui", "utf", "http", "https", "www", "md", "txt", "ttf",
              "otf", "toml", "ssh", "dns", "ip", "cname", "ssl", "sdk", "io",
              "com", "cn", "org", "net", "dev", "cloudflare", "vercel", "netlify", "edgeone", "hz", "kb", "mb", "gb", "ms", "fps", "mac", "macos", "linux", "windows"})
            s.insert(QString::fromLatin1(word));
        return s;
    }();
    return set;
}

} // namespace

QList<ShownText> shownTexts(const QList<QWidget*>& roots, bool visibleOnly)
{
    QList<ShownText> out;
    // A dialog with a parent is both a top-level widget and a child of that parent; the set keeps
    // its texts from being gathered twice.
    QSet<QWidget*> seen;
    for (QWidget* root : roots) {
        QList<QWidget*> widgets{root};
        widgets += root->findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            if (seen.contains(widget) || (visibleOnly && !widget->isVisible()))
                continue;
            seen.insert(widget);
            collect(widget, out);
        }
    }
    return out;
}

QList<ShownText> shownTexts(bool visibleOnly)
{
    QList<QWidget*> roots;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (!visibleOnly || top->isVisible())
            roots.append(top);
    return shownTexts(roots, visibleOnly);
}

bool isOtherLanguage(const QString& text, bool chinese, const QStringList& allowed)
{
    // Compares the whole text, not a part of it, and the gathered texts are already cleaned by
    // plain(), so entries must match that form.
    if (allowed.contains(text))
        return false;
    if (!chinese) {
        // Covers CJK punctuation, ideographs and full-width forms, so a lone full-width comma is
        // enough to count as Chinese.
        static const QRegularExpression han(
            QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
        // The Chinese language choice is named in Chinese in both languages.
        QString rest = text;
        rest.remove(QStringLiteral("简体中文"));
        return rest.contains(han);
    }
    // The program's name, the English language choice (named in English in both languages),
    // key chords ("Ctrl+Shift+P"), addresses and file names are not words of a language.
    static const QRegularExpression notWords(QStringLiteral(
        "(Mirt Note)|(^English$)|(\\b(Ctrl|Shift|Alt|Meta|Cmd)\\+\\S+)|(\\S+://\\S*)|(\\S+\\.(md|png|jpg|pdf|zip|html))"));
    // Words only: ids and versions (letters with digits) are data.
    static const QRegularExpression word(QStringLiteral("(?<![0-9A-Za-z_-])[A-Za-z]{2,}(?![0-9A-Za-z_-])"));
    QString rest = text;
    // Removal comes before the word search: "打开 notes.md 与 PDF" loses "notes.md", then "pdf" is a
    // known name, so the text passes; "打开 Settings" is reported.
    rest.remove(notWords);
    for (auto it = word.globalMatch(rest); it.hasNext();) {
        if (!names().contains(it.next().captured().toLower()))
            return true;
    }
    return false;
}

QStringList otherLanguageTexts(const QList<ShownText>& texts, bool chinese,
                               const QStringList& allowed)
{
    QStringList found;
    for (const ShownText& shown : texts)
        if (isOtherLanguage(shown.text, chinese, allowed))
            found.append(shown.where + QStringLiteral(": ") + shown.text);
    // Nameless widgets of one class with the same text give equal lines; the first is kept.
    found.removeDuplicates();
    return found;
}
