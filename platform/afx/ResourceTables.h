// The program's menus, accelerator tables and toolbars as data, registered
// per module at start-up (like the string tables of platform/process/StringResources.h)
// and looked up by their numeric identifiers. Module null is the program.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <vector>

// One line of a menu template: an item, a separator, a popup whose items
// follow up to its End, as in a resource script.
struct MenuTemplateEntry
{
    enum Kind
    {
        Item,
        Separator,
        Popup,
        End
    };
    Kind kind;
    UINT id;
    const char* text;
};

// The system's accelerator record.
struct ACCEL
{
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// A toolbar: its buttons' command identifiers (ID_SEPARATOR for a gap) and
// the Qt resource path of the strip that holds one image per button, in the
// order of the non-separator buttons, each `imageWidth` pixels wide.
struct ToolBarTemplate
{
    int imageWidth = 16;
    int imageHeight = 15;
    CString imagePath;
    std::vector<UINT> buttons;
};

void RegisterMenuResource(HINSTANCE module, UINT id, std::vector<MenuTemplateEntry> entries);
void RegisterAcceleratorResource(HINSTANCE module, UINT id, std::vector<ACCEL> table);
void RegisterToolBarResource(HINSTANCE module, UINT id, ToolBarTemplate toolBar);
// A bitmap: the Qt resource path of its image, kept opaque as a bitmap is, so
// that its mask colour is what makes pixels transparent.
void RegisterBitmapResource(HINSTANCE module, UINT id, CString imagePath);

// FALSE when the module has no such resource (ERROR_RESOURCE_NAME_NOT_FOUND).
BOOL FindMenuResource(HINSTANCE module, UINT id, std::vector<MenuTemplateEntry>& entries);
BOOL FindAcceleratorResource(HINSTANCE module, UINT id, std::vector<ACCEL>& table);
BOOL FindToolBarResource(HINSTANCE module, UINT id, ToolBarTemplate& toolBar);
BOOL FindBitmapResource(HINSTANCE module, UINT id, CString& imagePath);

// The module whose resources the class library loads: the program.
HINSTANCE AfxGetResourceHandle();
