#pragma once

namespace mirt::preview {

// How the web views draw their frames in the window. The engine hands its frames to Qt Quick;
// drawn through OpenGL, the window loads a GL driver (on machines without a GPU a software
// rasteriser with a JIT of its own) for pages that are documents. Drawn by Qt Quick's software
// renderer, with the X11 plugin's OpenGL left out, the window with a note and its preview
// costs about a third less memory.
class WebEngineCompositing final {
public:
    // Chooses the software renderer, and no OpenGL for X11 windows, unless QT_QUICK_BACKEND
    // already names a renderer (QT_XCB_GL_INTEGRATION, when set, is kept too). Before the
    // application object.
    static void chooseForProcess();
};

} // namespace mirt::preview
