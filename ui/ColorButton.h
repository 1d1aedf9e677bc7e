// A push button that shows a colour beside a drop-down arrow and opens the
// colour popup under itself. It tells its parent window of each change with
// the WM_COLOR* messages (lParam its control id).
#pragma once

#include "platform/window/Wnd.h"
#include "ui/ColorPopup.h"

#include <QPointer>
#include <QPushButton>

class CColorButton : public QPushButton, public CWnd
{
public:
    explicit CColorButton(QWidget* parent = nullptr);
    ~CColorButton() override;
    QWidget* GetWindowWidget() const override { return const_cast<CColorButton*>(this); }

    // The colour shown: the default colour stands in for CLR_AUTOMATIC.
    COLORREF GetShownColor() const;
    // The open popup; null when none is open.
    CColorPopup* GetPopup() const { return m_popup; }
    // The popup's messages.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // CLR_AUTOMATIC stands for the default colour. The owner reads and
    // writes both directly.
    COLORREF m_color = CLR_AUTOMATIC;
    COLORREF m_defaultColor;
    bool m_popupOpen = false;
    // While the popup is open, the colour under the pointer is taken at once.
    bool m_trackSelection = true;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void OnClicked();
    // Stores, repaints and tells the parent when the colour differs.
    void TakeColor(COLORREF color);
    void Notify(UINT message, COLORREF color);

    QPointer<CColorPopup> m_popup;
    // The colour the button had when the popup opened; a cancel returns to it.
    COLORREF m_colorAtOpen = CLR_AUTOMATIC;
    bool m_hot = false;
};
