/*
 * Finds menus by the action names of the items they hold, then strips unwanted items from them. An
 * item goes when its object name is in an action list or its title contains one of the listed
 * words; the name is tested first. The View path starts from the menu bar, while the Edit path
 * starts from a menu and can run again before each opening, since a second pass simply finds less
 * to remove. Both removals walk a copy of the item list.
 */
#include "main_menu_pruning.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>

namespace {

const QString kUndoAction = QStringLiteral("undo");
const QString kNavigationAction = QStringLiteral("toggleNavigationPanel:");

QString itemAction(const QAction* item)
{
    return item->objectName();
}

// The title without the key-equivalent label that follows a tab.
QString itemTitle(const QAction* item)
{
    return item->text().section(QLatin1Char('\t'), 0, 0);
}

void removeItem(QMenu* menu, QAction* item)
{
    // Taking the action out of the menu doesn't delete it. Only an action the menu owns is
    // deleted, and later through the event loop, so pointers in a caller's snapshot stay valid
    // during the walk; an action owned elsewhere may still be in use there.
    menu->removeAction(item);
    if (item->parent() == menu)
        item->deleteLater();
}

} // namespace

const QStringList& MainMenuPruning::tabBarActions()
{
    static const QStringList actions{
        QStringLiteral("toggleTabBar:"), QStringLiteral("toggleTabOverview:"),
        QStringLiteral("selectNextTab:"), QStringLiteral("selectPreviousTab:")};
    return actions;
}

const QStringList& MainMenuPruning::tabBarTitleWords()
{
    static const QStringList words{QStringLiteral("tab bar"), QStringLiteral("show all tabs")};
    return words;
}

const QStringList& MainMenuPruning::systemTextActions()
{
    static const QStringList actions{
        QStringLiteral("performFindPanelAction:"),
        QStringLiteral("checkSpelling:"),
        QStringLiteral("showGuessPanel:"),
        QStringLiteral("toggleContinuousSpellChecking:"),
        QStringLiteral("toggleGrammarChecking:"),
        QStringLiteral("toggleAutomaticSpellingCorrection:"),
        QStringLiteral("orderFrontSubstitutionsPanel:"),
        QStringLiteral("toggleSmartInsertDelete:"),
        QStringLiteral("toggleAutomaticQuoteSubstitution:"),
        QStringLiteral("toggleAutomaticDashSubstitution:"),
        QStringLiteral("toggleAutomaticLinkDetection:"),
        QStringLiteral("toggleAutomaticDataDetection:"),
        QStringLiteral("toggleAutomaticTextReplacement:"),
        QStringLiteral("uppercaseWord:"),
        QStringLiteral("lowercaseWord:"),
        QStringLiteral("capitalizeWord:"),
        QStringLiteral("startSpeaking:"),
        QStringLiteral("stopSpeaking:"),
        QStringLiteral("centerSelectionInVisibleArea:"),
        QStringLiteral("startDictation:"),
        QStringLiteral("orderFrontCharacterPalette:"),
        QStringLiteral("showEmojiAndSymbols:"),
    };
    return actions;
}

const QStringList& MainMenuPruning::systemTextTitleWords()
{
    static const QStringList words{
        QStringLiteral("Find"),          QStringLiteral("Spelling"),
        QStringLiteral("Spelling and Grammar"), QStringLiteral("Substitutions"),
        QStringLiteral("Transformations"), QStringLiteral("Speech"),
        QStringLiteral("AutoFill"),      QStringLiteral("查找"),
        QStringLiteral("拼写"),          QStringLiteral("替换"),
        QStringLiteral("转换"),          QStringLiteral("语音"),
        QStringLiteral("自动填充"),      QStringLiteral("dictation"),
        QStringLiteral("emoji"),         QStringLiteral("symbols"),
        QStringLiteral("autofill"),
    };
    return words;
}

bool MainMenuPruning::titleContains(const QString& title, const QString& word)
{
    const QLocale locale;
    // Both sides are lowered by the same locale, so "Show Tab Bar" contains "tab bar". An empty
    // word would match every title.
    return locale.toLower(title).contains(locale.toLower(word));
}

QAction* MainMenuPruning::topLevelMenuItem(const QMenuBar* bar, const QString& action)
{
    if (!bar)
        return nullptr;
    for (QAction* top : bar->actions()) {
        const QMenu* submenu = top->menu();
        if (!submenu)
            continue;
        // Only direct items are compared; an action inside a nested submenu doesn't identify the
        // top-level one.
        for (const QAction* item : submenu->actions()) {
            if (itemAction(item) == action)
                return top;
        }
    }
    return nullptr;
}

QMenu* MainMenuPruning::viewMenu(const QMenuBar* bar)
{
    // The menu is recognized by an action it holds, not by its title, which changes with the
    // interface language.
    const QAction* top = topLevelMenuItem(bar, kNavigationAction);
    return top ? top->menu() : nullptr;
}

QMenu* MainMenuPruning::editMenu(const QMenuBar* bar)
{
    const QAction* top = topLevelMenuItem(bar, kUndoAction);
    return top ? top->menu() : nullptr;
}

void MainMenuPruning::removeViewMenuTabBarItems(QMenuBar* bar)
{
    QMenu* menu = viewMenu(bar);
    if (!menu)
        return;
    // Removal changes the menu's own list, so the loop runs over a copy taken beforehand.
    const QList<QAction*> snapshot = menu->actions();
    for (auto it = snapshot.crbegin(); it != snapshot.crend(); ++it) {
        QAction* item = *it;
        const QString action = itemAction(item);
        // An item without an action stays, separators included.
        if (action.isEmpty())
            continue;
        if (tabBarActions().contains(action)) {
            removeItem(menu, item);
            continue;
        }
        for (const QString& word : tabBarTitleWords()) {
            if (titleContains(itemTitle(item), word)) {
                removeItem(menu, item);
                // One matching word is enough; going on would remove the same item again.
                break;
            }
        }
    }
}

void MainMenuPruning::removeEditMenuSystemTextItems(QMenu* menu)
{
    if (!menu)
        return;
    const QList<QAction*> snapshot = menu->actions();
    for (auto it = snapshot.crbegin(); it != snapshot.crend(); ++it) {
        QAction* item = *it;
        // Separators between items stay, even if their neighbours go; only those left at the end
        // are trimmed below.
        if (item->isSeparator())
            continue;
        if (systemTextActions().contains(itemAction(item))) {
            removeItem(menu, item);
            continue;
        }
        // Words match anywhere in the title, so "Find" also removes an item titled "Find Next"
        // whose action isn't listed.
        for (const QString& word : systemTextTitleWords()) {
            if (titleContains(itemTitle(item), word)) {
                removeItem(menu, item);
                break;
            }
        }
    }
    trimTrailingSeparators(menu);
}

void MainMenuPruning::trimTrailingSeparators(QMenu* menu)
{
    // The list is read anew each time because every removal shortens it. Undo, separator,
    // separator ends as Undo alone, and a menu of nothing but separators ends empty.
    while (menu && !menu->actions().isEmpty() && menu->actions().constLast()->isSeparator())
        removeItem(menu, menu->actions().constLast());
}

void MainMenuPruning::menuNeedsUpdate(QMenu* menu)
{
    if (!menu)
        return;
    for (const QAction* item : menu->actions()) {
        if (itemAction(item) == kUndoAction) {
            // Pruning starts only once the undo action is found, so other menus pass through
            // untouched; the return ends the search, as one hit settles it.
            removeEditMenuSystemTextItems(menu);
            return;
        }
    }
}
