#pragma once

// How the program draws. A display that offers OpenGL only through Mesa's
// software rasterizer (an X server without DRI: Xvfb, a VNC server, a machine
// without a GPU driver) makes OpenGL drawing cost about 100 MB more (LLVM, the
// compositor's GL buffers) for nothing: there everything draws in software.
class RenderingMode final
{
public:
    enum class Kind
    {
        OpenGl,
        Software,
    };

    // CORVANA_RENDERING ("software" or "opengl") when set; otherwise Software
    // when the X server of DISPLAY has no direct rendering (DRI3, DRI2, or
    // NVIDIA's own GLX). Other platforms keep OpenGL.
    static Kind detect();
    // Before the QApplication exists: Software makes Qt Quick and the web
    // engine draw without OpenGL. What the environment already says is kept.
    static void apply(Kind kind);
};
