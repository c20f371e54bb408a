#pragma once

namespace mirt::preview {

// How the web views draw their frames in the window. The engine hands its frames to Qt Quick;
// drawn through OpenGL, the window loads a GL driver (on machines without a GPU a software
// rasteriser with a JIT of its own) for pages that are documents. Drawn by Qt Quick's software
// renderer, the same pages cost about a fifth less memory with the preview open.
class WebEngineCompositing final {
public:
    // Chooses the software renderer unless QT_QUICK_BACKEND already names one. Before the
    // application object.
    static void chooseForProcess();
};

} // namespace mirt::preview
