// The automation server's resource identifiers.
#pragma once

constexpr int IDS_PROJNAME = 100;
constexpr int IDR_API = 101;
constexpr int IDD_SELECTDLG = 102;
constexpr int IDC_WINDOW_LIST = 201;
