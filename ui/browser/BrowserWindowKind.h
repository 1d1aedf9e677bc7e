// The web engine draws its pages through OpenGL. A top-level window that
// first gains such a child after it showed is made anew by Qt as another
// native window: the desktop sees a new window, without the maximised
// state, place and focus the user gave the old one. A window that may hold
// the browser pane is therefore made of that kind before it first shows,
// without loading the engine; one that could not show it then (the user
// kept the pane hidden) is made so when the pane first shows a page, and
// given its state back once Qt has made it anew.
#pragma once

class QWidget;

// Makes `window` (a top-level widget) draw the way the web engine needs;
// nothing happens to a window made so already. Nothing happens where the
// display offers no OpenGL, or the platform draws no widget through it:
// the engine then draws without it and the window keeps its kind.
void PrepareWindowForBrowserPane(QWidget* window);
