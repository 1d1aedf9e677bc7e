// The automation server's resource identifiers.
#pragma once

constexpr int IDD_SELECTDLG = 102;
constexpr int IDC_WINDOW_LIST = 201;
