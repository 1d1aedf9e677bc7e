// The registrar's resource identifiers.
#pragma once

constexpr int IDD_MAINDLG = 129;
constexpr int IDC_REGISTER = 1000;
constexpr int IDC_UNREGISTER = 1001;
constexpr int IDC_SERVER_PATH = 1003;
