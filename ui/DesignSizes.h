// The program's design gives sizes (dialog sizes, default column widths) in
// pixels of the system it was designed on, whose 9-point font is 12 pixels
// high. Here fonts are taller: these sizes follow a widget's font, as the
// views' rows follow theirs.
#pragma once

#include "platform/text/CString.h"

class CListCtrl;
class QWidget;

// A design length in pixels for the widget's font; never shorter.
int ScaleDesignLength(const QWidget& widget, int pixels);
// The width a list column needs to show its header text whole.
int HeaderTextWidth(const CListCtrl& list, const CString& title);
// Makes the dialog (laid out by its layout) tall enough for the list to
// show `rows` rows.
void GrowToShowRows(QWidget& dialog, CListCtrl& list, int rows);
