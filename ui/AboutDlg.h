// The about box: the product's name, version and build and its legal notice,
// all read from the version texts of the program's own file, and a button
// that opens the maker's home page.
#pragma once

#include "platform/afx/Dialog.h"
#include "platform/text/CString.h"

class CVersionInfo;

// Controls of the about box.
constexpr int IDC_ABOUT_DESCRIPTION = 1011;
constexpr int IDC_ABOUT_COPYRIGHT = 1012;
constexpr int IDC_ABOUT_HOMEPAGE = 1019;
constexpr int IDC_ABOUT_VERSION = 1230;

// "Version <version> Build <build>"; the blanks of the file version's
// "1, 2, 3, 45" form are left out.
CString FormatAboutVersion(const CVersionInfo& info);

class CAboutDlg : public CDialog
{
public:
    // The maker's home page, the caption of the home-page button.
    static const char* const kHomePage;

    CAboutDlg();
    BOOL OnInitDialog() override;

private:
    // Opens what the home-page button's caption holds.
    void OnHomePage();
};
