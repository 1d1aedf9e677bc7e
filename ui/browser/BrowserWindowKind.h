// The web engine draws its pages through OpenGL. A top-level window that
// first gains such a child after it showed is made anew by Qt as another
// native window: the desktop sees a new window, without the maximised
// state, place and focus the user gave the old one. A window that may hold
// the browser pane is therefore made of that kind before it first shows,
// without loading the engine.
#pragma once

class QWidget;

// Makes `window` (a top-level widget not yet shown) draw the way the web
// engine needs. Nothing happens where the display offers no OpenGL, or
// the platform draws no widget through it: the engine then draws without
// it and the window keeps its kind.
void PrepareWindowForBrowserPane(QWidget* window);
