// The common hot-key control: the user presses a key combination and the
// control shows and keeps it. Its values are the control's own flags
// (HOTKEYF_SHIFT, HOTKEYF_CONTROL, HOTKEYF_ALT) and a virtual key, as the
// settings store them.
#pragma once

#include "platform/WinTypes.h"

#include <QLineEdit>

class CHotKeyCtrl : public QLineEdit
{
public:
    explicit CHotKeyCtrl(QWidget* parent = nullptr);

    // A virtual key of 0 clears the control.
    void SetHotKey(WORD virtualKey, WORD modifiers);
    // The virtual key in the low byte, the flags in the high byte; 0 for
    // none.
    DWORD GetHotKey() const;
    void GetHotKey(WORD& virtualKey, WORD& modifiers) const;

protected:
    // A key with or without modifiers becomes the hot key; Backspace or
    // Delete alone clears it; Tab, Enter and Escape alone belong to the
    // dialog.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Shows the kept key, or the modifiers held while a key is awaited.
    void ShowKey(Qt::KeyboardModifiers held = Qt::NoModifier);

    WORD m_virtualKey = 0;
    WORD m_modifiers = 0;
};
