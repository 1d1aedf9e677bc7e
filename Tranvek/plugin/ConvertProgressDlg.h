// The modeless window that shows a conversion's progress: a caption, the
// text of the last step and a bar. It has no buttons; the run drives it.
#pragma once

#include "Tranvek/plugin/ConvertListener.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;

class CConvertProgressDlg : public QDialog, public CConvertListener
{
public:
    static constexpr int IDC_PROGRESS = 1000;
    static constexpr int IDC_TEXT = 1001;

    CConvertProgressDlg();
    ~CConvertProgressDlg() override;

    // Makes the window (without a parent) and shows it: caption and text
    // "準備中".
    void Create();
    void DestroyWindow();

    // Caption "変換中"; the bar runs from 0 to `count` (at least 1) and
    // starts at 0.
    void OnStart(int count) override;
    // The bar steps once, never past its end; the window shows the bar and
    // `text` (the first step's at once, later ones at most every 50 ms).
    void OnProgress(const CString& text, int position) override;
    void OnEnd() override;

    QProgressBar* GetProgressBar() const { return m_bar; }
    QLabel* GetTextLabel() const { return m_text; }

private:
    void Refresh();

    QProgressBar* m_bar;
    QLabel* m_text;
    QElapsedTimer m_sinceRefresh;
};
