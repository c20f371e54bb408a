#pragma once
// One logging category per class. In a source file:
//     MIRT_LOGGING_CATEGORY(lcNoteList, "mirt.notes.list")
//     qCWarning(lcNoteList) << "Loading notes failed:" << id;
// Categories named "mirt.*" write to the console in development builds and are silent in
// release builds; lines that must appear in every build use a category outside "mirt.".

#include <QLoggingCategory>
#include <QString>
#include <exception>

namespace mirt::platform {

// Switches for the application's own log categories.
class Logging final {
public:
    // Installs the category filter once and returns `id`; used by MIRT_LOGGING_CATEGORY so
    // that every category is born under the filter.
    static const char* prepareCategory(const char* id);

    // Development builds start enabled, release builds disabled. Tests may switch it.
    static void setEnabled(bool enabled);
    [[nodiscard]] static bool isEnabled();
    [[nodiscard]] static bool isDevelopmentBuild();

    // The current call stack, one frame per line, demangled where possible.
    [[nodiscard]] static QString captureStackTrace(int skipFrames = 0);
    // The failure's own text: what() for standard exceptions.
    [[nodiscard]] static QString describe(const std::exception_ptr& failure);

    // Logs a caught failure at warning level as
    //     <message> <failure text>
    //     堆栈跟踪: <stack>
    // The stack is taken at the call when none is given.
    static void logFailure(const QLoggingCategory& category, const QString& message,
                           const std::exception_ptr& failure, QString stackTrace = {});
    // The two lines that logFailure writes, for callers that keep or show them.
    [[nodiscard]] static QString formatFailure(const QString& message, const QString& failureText,
                                               const QString& stackTrace);
};

// Lines written on every keystroke, frame or scroll step. Its debug lines stay off unless asked
// for, e.g. QT_LOGGING_RULES="mirt.editor.keys.debug=true"; release builds silence it as well.
Q_DECLARE_LOGGING_CATEGORY(lcKeystrokes)

} // namespace mirt::platform

#define MIRT_LOGGING_CATEGORY(name, id)                                                            \
    [[maybe_unused]] static const QLoggingCategory& name()                                         \
    {                                                                                              \
        static const QLoggingCategory category(::mirt::platform::Logging::prepareCategory(id));    \
        return category;                                                                           \
    }
