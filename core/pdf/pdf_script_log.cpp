/*
 * Puts a logging filter in front of the one Qt had, which still runs first for each category, and
 * then switches off warnings for the qt.qml.compiler category alone.
 */
#include "pdf/pdf_script_log.h"

#include <QLoggingCategory>

#include <mutex>

namespace vesko::pdf {

namespace {

QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

void filter(QLoggingCategory* category)
{
    if (g_previousFilter) {
        g_previousFilter(category);
    }
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0) {
        category->setEnabled(QtWarningMsg, false);
    }
}

} // namespace

void quietScriptCompilerWarnings()
{
    static std::once_flag once;
    std::call_once(once, [] { g_previousFilter = QLoggingCategory::installFilter(filter); });
}

} // namespace vesko::pdf
