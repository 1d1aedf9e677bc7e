// The program's resource identifiers with the values its settings, menus and
// messages carry. The class library's own identifiers (ID_FILE_NEW, ...)
// are in platform/afx/AfxRes.h.
#pragma once

#include "platform/afx/AfxRes.h"

// The main window (title, menu, accelerators, toolbar) and the document type
// (menu, template strings).
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_QUIBELTYPE = 129;

// Menus.
constexpr UINT IDR_TREE_POPUP = 132;
constexpr UINT IDR_LIST_POPUP = 133;
constexpr UINT IDR_TRAY_MENU = 153;
constexpr UINT IDR_FLATLIST_POPUP = 166;
constexpr UINT IDR_TOOLBAR_POPUP = 30100;

// The browser pane's toolbar.
constexpr UINT IDR_BROWSER_TOOLBAR = 215;

// Dialogs.
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_OPTION = 141;
constexpr UINT IDD_COLUMNS = 144;
constexpr UINT IDD_SEARCH = 145;
constexpr UINT IDD_CHECK_RESULT = 160;
constexpr UINT IDD_PAGE_SOURCE = 163;
constexpr UINT IDD_FOLDER_PICKER = 167;
constexpr UINT IDD_CHANGE_STATE = 169;
constexpr UINT IDD_CHECK_WIZARD = 194;
constexpr UINT IDD_INFO = 197;
constexpr UINT IDD_SAVE_PARAMETERS = 218;
// The node property dialog and its pages.
constexpr UINT IDD_PROPERTY = 154;
constexpr UINT IDD_PROPERTY_GENERAL = 155;
constexpr UINT IDD_PROPERTY_NETWORK = 221;
constexpr UINT IDD_PROPERTY_SAVE = 222;
constexpr UINT IDD_PROPERTY_VIRTUAL_FOLDER = 227;

// The status bar's second pane: its string (34 blanks) fixes its width.
constexpr UINT ID_INDICATOR_PROGRESS = 59143;

// The toolbar's context menu item.
constexpr UINT ID_TOOLBAR_CUSTOMIZE = 30100;

// Commands of the program.
constexpr UINT ID_GO_UP = 32781;
constexpr UINT ID_EDIT_DELETE = 32786;
constexpr UINT ID_HELP_CONTENTS = 32788;
constexpr UINT ID_TOOL_OPTION = 32789;
constexpr UINT ID_ACTION = 32792;
constexpr UINT ID_VIEW_COLUMNS = 32794;
constexpr UINT ID_LIST_SELECT_ALL = 32798;
constexpr UINT ID_LIST_INVERT_SELECTION = 32799;
constexpr UINT ID_EDIT_SEARCH = 32802;
constexpr UINT ID_VIEW_REFRESH = 32803;
constexpr UINT ID_PASTE_SHORTCUT = 32807;
constexpr UINT ID_SHOW_LINK_TARGET = 32813;
constexpr UINT ID_TRAY_OPTION = 32816;
constexpr UINT ID_CHECK_START = 32824;
constexpr UINT ID_CHECK_FOLDER = 32825;
constexpr UINT ID_CHECK_TREE = 32826;
constexpr UINT ID_CHECK_STOP = 32827;
constexpr UINT ID_CHANGE_STATE = 32832;
constexpr UINT ID_FLAT_COPY = 32835;
constexpr UINT ID_FLAT_DELETE = 32836;
constexpr UINT ID_FLAT_PROPERTIES = 32837;
constexpr UINT ID_FLAT_BROWSE = 32838;
constexpr UINT ID_WINDOW_SPLIT_VIEW = 32840;
constexpr UINT ID_PROPERTIES = 32843;
constexpr UINT ID_GO_BACK = 32846;
constexpr UINT ID_GO_FORWARD = 32847;
constexpr UINT ID_VIEW_TOPMOST = 32848;
constexpr UINT ID_SHOW_NEXT_UPDATED = 32853;
constexpr UINT ID_CREATE_SHORTCUT = 32858;
constexpr UINT ID_VIEW_FIT_COLUMNS = 32860;
constexpr UINT ID_NEW_URL_FROM_BROWSER = 32863;
constexpr UINT ID_TOOL_SERVER_MODULE = 32865;
constexpr UINT ID_VIEW_CUSTOMIZE_TOOLBAR = 32869;
constexpr UINT ID_NEW_FOLDER = 32870;
constexpr UINT ID_NEW_URL = 32871;
constexpr UINT ID_NEW_SEPARATOR = 32872;
constexpr UINT ID_OPEN_OBJECT = 32873;
constexpr UINT ID_BROWSE = 32874;
constexpr UINT ID_TREE_EXPAND_ALL = 32878;
constexpr UINT ID_TREE_COLLAPSE_ALL = 32879;
constexpr UINT ID_CHECK_HEADER = 32880;
constexpr UINT ID_CHECK_BODY = 32881;
constexpr UINT ID_GET_TITLE = 32882;
constexpr UINT ID_GET_COMMENT = 32883;
constexpr UINT ID_IMPORTANCE_ZERO = 32886;
constexpr UINT ID_IMPORTANCE_MINUS100 = 32887;
constexpr UINT ID_IMPORTANCE_MINUS1000 = 32888;
constexpr UINT ID_IMPORTANCE_PLUS100 = 32889;
constexpr UINT ID_IMPORTANCE_PLUS1000 = 32890;
constexpr UINT ID_BUTTON_CUT = 32891;
constexpr UINT ID_BUTTON_COPY = 32892;
constexpr UINT ID_BUTTON_CHANGE_STATE = 32893;
constexpr UINT ID_BUTTON_CHECK_TREE = 32895;
constexpr UINT ID_BUTTON_CHECK_FOLDER = 32896;
constexpr UINT ID_BUTTON_CHECK = 32897;
constexpr UINT ID_BUTTON_NEXT_UPDATED = 32898;
constexpr UINT ID_SAVE_PAGES = 32900;
constexpr UINT ID_BUTTON_SAVE_PAGES = 32902;
constexpr UINT ID_BUTTON_PASTE = 32906;
constexpr UINT ID_BUTTON_PROPERTIES = 32907;
constexpr UINT ID_EMPTY_CLIPBOARD = 32909;
constexpr UINT ID_NEXT_VIEW_PANE = 32911;
constexpr UINT ID_RENUMBER_IDS = 32912;
constexpr UINT ID_BROWSER_BACK = 32913;
constexpr UINT ID_BROWSER_FORWARD = 32914;
constexpr UINT ID_BROWSER_REFRESH = 32915;
constexpr UINT ID_BROWSER_STOP = 32916;
constexpr UINT ID_BROWSER_URL = 32917;
constexpr UINT ID_SAVE_PAGES_WITH_PARAMETERS = 32918;
constexpr UINT ID_BROWSER_EXPLORER = 32919;
constexpr UINT ID_VIEW_LOG = 32921;
constexpr UINT ID_RESET_STATE = 32922;
constexpr UINT ID_BUTTON_RESET_STATE = 32923;
constexpr UINT ID_NEW_VIRTUAL_FOLDER = 32925;

// Plug-in commands are numbered from here; an entry of the tray's bookmark
// menu has the node's identifier plus the tray base.
constexpr UINT ID_PLUGIN_FIRST = 36000;
constexpr UINT ID_TRAY_FAVORITE_BASE = 50000;
