#pragma once

namespace vesko::pdf {

// The script engine's compiler warns, hundreds of times per export, about the style of the
// bundled minified code (highlight.js, MathJax): keep those warnings out of the log. Installs
// the filter once per process, whoever asks first.
void quietScriptCompilerWarnings();

} // namespace vesko::pdf
