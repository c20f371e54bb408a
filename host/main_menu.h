#pragma once

#include <QString>

class QMenuBar;

// The window's menu bar: the application menu (About, Settings…, Quit) and the View menu with
// the navigation, properties and preview toggles, which show a check mark while their panel is
// open. Each item's object name is its action name,
// by which the application delegate finds and answers it; no item carries a Qt shortcut.
class MainMenu final {
public:
    static inline const QString kAboutAction = QStringLiteral("showAboutPanel:");
    static inline const QString kSettingsAction = QStringLiteral("showPreferences:");
    static inline const QString kQuitAction = QStringLiteral("terminate:");
    static inline const QString kNavigationAction = QStringLiteral("toggleNavigationPanel:");
    static inline const QString kPropertiesAction = QStringLiteral("togglePropertiesPanel:");
    static inline const QString kPreviewAction = QStringLiteral("togglePreviewPanel:");

    // Fills an empty menu bar; the titles of the synced items are English until the application's
// first sync, the host's own ones follow the interface language from the start.
    static void populate(QMenuBar& bar, const QString& applicationName);
};
