#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The texts a user can read or hear on the widgets of the program (labels, buttons,
// placeholders, tool tips, accessible names, window titles, tabs, combo items, actions and
// menus) and those among them written in the other language than the one in effect.

struct ShownText {
    QString text;
    // Where it was found: the widget's class and the object names up to its window.
    QString where;
};

// Every text of `roots` and of the widgets inside them; hidden ones too unless `visibleOnly`.
[[nodiscard]] QList<ShownText> shownTexts(const QList<QWidget*>& roots, bool visibleOnly);
// The same for every top-level widget of the application.
[[nodiscard]] QList<ShownText> shownTexts(bool visibleOnly);

// Whether `text` belongs to the other language: with Chinese in effect, a Latin word that is
// not a name (Markdown, PDF, key names, ...); with English, any Chinese character. `allowed`
// lists whole texts that are the user's data (note titles, sample notes).
[[nodiscard]] bool isOtherLanguage(const QString& text, bool chinese,
                                   const QStringList& allowed = {});

// The texts of the other language, one "where: text" line each.
[[nodiscard]] QStringList otherLanguageTexts(const QList<ShownText>& texts, bool chinese,
                                             const QStringList& allowed = {});
