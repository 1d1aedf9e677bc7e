// The program's resources: its string table, menus, accelerator table,
// toolbars and icon (with their images, compiled in with Qt's resource
// compiler).
// The program, its tests and its plug-in host register them once at start-up
// for the program's module; the class library's calls then find them by
// number.
#pragma once

#include "platform/afx/ResourceTables.h"
#include "platform/text/CString.h"

#include <QIcon>

#include <map>
#include <vector>

void RegisterQuibelResources();

std::map<UINT, CString> QuibelStringTable();
std::map<UINT, std::vector<MenuTemplateEntry>> QuibelMenus();
std::vector<ACCEL> QuibelAccelerators();
std::map<UINT, ToolBarTemplate> QuibelToolBars();
std::map<UINT, CString> QuibelBitmaps();

// The program's icon (icon 128) at each size it is drawn in, for the
// application, its windows, the tray and the about box.
QIcon LoadProgramIcon();
