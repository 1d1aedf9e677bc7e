/*
 * Shows the colour dialog either through a test hook held in a CHookSlot or as a Qt QColorDialog
 * on the GUI thread. DoModal packs the colour, the flags and the caller's custom colours into a
 * request. It takes the answer from the hook or the real dialog and keeps the colour only when the
 * dialog is accepted. Custom colours pass through Qt's program-wide slots and are copied back only
 * after an accepted real dialog, never from the hook.
 */
#include "platform/dialogs/ColorDialog.h"

#include "platform/dialogs/GuiThread.h"
#include "platform/process/HookSlot.h"
#include "platform/window/QtColor.h"
#include "platform/window/WinGdiTypes.h"

#include <QApplication>
#include <QColorDialog>

namespace {

constexpr int kCustomColorCount = 16;

CHookSlot<ColorDialogHook> g_hook;

ColorDialogAnswer ShowOnThisThread(const ColorDialogRequest& request)
{
    // Qt keeps one set of custom colours for the program, as the system
    // dialog keeps the caller's array.
    for (std::size_t i = 0; i < request.customColors.size() && i < kCustomColorCount; ++i)
        QColorDialog::setCustomColor(static_cast<int>(i), ToQColor(request.customColors[i]));
    QColorDialog dialog(ToQColor(request.initial), QApplication::activeWindow());
    ColorDialogAnswer answer;
    if (dialog.exec() == QDialog::Accepted) {
        answer.accepted = TRUE;
        answer.color = FromQColor(dialog.selectedColor());
    }
    return answer;
}

} // namespace

ColorDialogHook SetColorDialogHook(ColorDialogHook hook)
{
    return g_hook.Set(std::move(hook));
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* /*parent*/)
    : m_color(initial)
{
    m_cc.Flags = flags;
}

INT_PTR CColorDialog::DoModal()
{
    ColorDialogRequest request;
    request.initial = m_color;
    request.flags = m_cc.Flags;
    if (m_cc.lpCustColors)
        request.customColors.assign(m_cc.lpCustColors, m_cc.lpCustColors + kCustomColorCount);
    ColorDialogAnswer answer;
    if (const ColorDialogHook hook = g_hook.Get()) {
        answer = hook(request);
    } else {
        if (!RunOnGuiThread([&] { answer = ShowOnThisThread(request); }))
            return IDCANCEL;
        if (answer.accepted && m_cc.lpCustColors) {
            for (int i = 0; i < kCustomColorCount; ++i)
                m_cc.lpCustColors[i] = FromQColor(QColorDialog::customColor(i));
        }
    }
    if (!answer.accepted)
        return IDCANCEL;
    // The top byte is dropped: 0x01FF0000 becomes 0x00FF0000.
    m_color = answer.color & 0x00FFFFFF;
    return IDOK;
}
