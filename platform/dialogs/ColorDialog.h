// The system's colour dialog, shown as a Qt dialog. A hook lets tests see
// what would have been shown and give the user's choice.
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <vector>

class CWnd;

constexpr DWORD CC_RGBINIT = 0x00000001;
// The dialog opens with the custom-colour area shown.
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

struct ColorDialogRequest
{
    COLORREF initial = 0;
    DWORD flags = 0;
    // The 16 custom colours the dialog offers.
    std::vector<COLORREF> customColors;
};

struct ColorDialogAnswer
{
    BOOL accepted = FALSE;
    COLORREF color = 0;
};

// While a hook is set, every colour dialog goes to it instead of the screen.
// An empty hook restores the real dialog. Returns the hook it replaces.
using ColorDialogHook = std::function<ColorDialogAnswer(const ColorDialogRequest&)>;
ColorDialogHook SetColorDialogHook(ColorDialogHook hook);

// The fields of the dialog's settings that callers set after construction.
struct CHOOSECOLORA
{
    DWORD Flags = 0;
    // 16 custom colours, read before and written back after the dialog;
    // null for the dialog's own.
    COLORREF* lpCustColors = nullptr;
};

class CColorDialog
{
public:
    // `parent` is accepted for the class library's form; the dialog belongs
    // to the active window.
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    virtual ~CColorDialog() = default;

    // IDOK or IDCANCEL; without an application able to show it, IDCANCEL.
    INT_PTR DoModal();
    // The chosen colour after IDOK, the initial one before.
    COLORREF GetColor() const { return m_color; }

    CHOOSECOLORA m_cc;

private:
    COLORREF m_color;
};
