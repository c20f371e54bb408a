#pragma once

#include <QStringList>

class QWidget;

// What a screen reader finds in the accessibility tree Qt builds for the program's windows
// (the tree the platform's accessibility bus carries), read through QAccessible as the bridge
// reads it.

// One line per fault under `root`: a control a user can reach (enabled, showing, and taking
// keyboard focus, or a button, field, list or item by its role) that has no name, and an object
// whose reported visibility is not what the screen shows (a visible widget not reported as
// showing, a hidden one reported as visible).
[[nodiscard]] QStringList accessibilityFaults(QWidget* root);

// The same for every visible top-level widget of the application.
[[nodiscard]] QStringList accessibilityFaults();
