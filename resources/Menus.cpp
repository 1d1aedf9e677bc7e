// The menus as resource scripts would write them: items, separators and
// popups that end with their End.
#include "resources/QuibelResources.h"
#include "resources/Resource.h"

namespace {

using Entry = MenuTemplateEntry;
// These aliases let the tables read like resource script lines: a Popup entry opens a submenu that
// runs to its matching End, Items and Separators belong to the innermost open popup, and popups
// nest.
constexpr auto Item = MenuTemplateEntry::Item;
constexpr auto Separator = MenuTemplateEntry::Separator;
constexpr auto Popup = MenuTemplateEntry::Popup;
constexpr auto End = MenuTemplateEntry::End;

// The "新規作成(&N)" popup of the tree and list menus.
std::vector<Entry> NewObjectPopup()
{
    // Each helper's list is balanced, one Popup and one End, so it can be appended anywhere inside
    // another popup; separators and ends carry id 0 and a null text.
    return {
        {Popup, 0, "新規作成(&N)"},
        {Item, ID_NEW_FOLDER, "フォルダの作成(&F)"},
        {Item, ID_NEW_URL, "URLの作成(&U)"},
        {Item, ID_NEW_SEPARATOR, "セパレータの作成(&E)"},
        {Item, ID_NEW_VIRTUAL_FOLDER, "仮想フォルダの作成(&V)"},
        {End, 0, nullptr},
    };
}

std::vector<Entry> ShortcutPopup()
{
    return {
        {Popup, 0, "ショートカット(&S)"},
        {Item, ID_PASTE_SHORTCUT, "ショートカットの貼り付け(&P)"},
        {Item, ID_CREATE_SHORTCUT, "ショートカットの作成(&S)"},
        {Item, ID_SHOW_LINK_TARGET, "リンク先の表示(&V)"},
        {End, 0, nullptr},
    };
}

// The check popup; the tree's has no "チェック開始(&C)".
std::vector<Entry> CheckPopup(bool withCheckStart)
{
    // The heading goes in first so the optional item lands at the popup's top; the list's check
    // popup then holds ten entries before its End, the tree's nine.
    std::vector<Entry> entries {{Popup, 0, "チェック(&K)"}};
    if (withCheckStart)
        entries.push_back({Item, ID_CHECK_START, "チェック開始(&C)"});
    std::vector<Entry> rest {
        {Item, ID_CHECK_FOLDER, "フォルダチェック開始(&F)"},
        {Item, ID_CHECK_TREE, "階層フォルダチェック開始(&T)"},
        {Item, ID_CHECK_STOP, "チェック中止(&S)"},
        {Separator, 0, nullptr},
        {Item, ID_GET_TITLE, "タイトル取得(&I)"},
        {Item, ID_GET_COMMENT, "コメント取得(&O)"},
        {Separator, 0, nullptr},
        {Item, ID_CHECK_HEADER, "ヘッダ参照(&H)"},
        {Item, ID_CHECK_BODY, "本文参照(&B)"},
        {End, 0, nullptr},
    };
    entries.insert(entries.end(), rest.begin(), rest.end());
    return entries;
}

// Appends in order, so menus are built by concatenation and only the balance of Popup and End
// entries decides what nests where.
void Append(std::vector<Entry>& entries, const std::vector<Entry>& more)
{
    entries.insert(entries.end(), more.begin(), more.end());
}

std::vector<Entry> MainMenu()
{
    return {
        {Popup, 0, "ファイル(&F)"},
        {Item, ID_FILE_NEW, "新規作成(&N)\tCtrl+N"},
        {Item, ID_FILE_OPEN, "開く(&O)...\tCtrl+O"},
        {Separator, 0, nullptr},
        {Item, ID_FILE_MRU_FILE1, "最近使ったファイル"},
        {Separator, 0, nullptr},
        {Item, ID_APP_EXIT, "終了(&X)"},
        {End, 0, nullptr},
        {Popup, 0, "表示(&V)"},
        {Item, ID_VIEW_TOOLBAR, "ツールバー(&T)"},
        {Item, ID_VIEW_STATUS_BAR, "ステータスバー(&S)"},
        {Item, ID_VIEW_LOG, "ログウィンドウ(&L)"},
        {End, 0, nullptr},
        {Popup, 0, "ヘルプ(&H)"},
        {Item, ID_HELP_CONTENTS, "ヘルプ(&H)"},
        {Item, ID_APP_ABOUT, "Quibel のバージョン情報(&A)..."},
        {End, 0, nullptr},
    };
}

std::vector<Entry> DocumentMenu()
{
    std::vector<Entry> entries {
        {Popup, 0, "ファイル(&F)"},
        {Item, ID_FILE_NEW, "新規作成(&N)\tCtrl+N"},
        {Item, ID_FILE_OPEN, "開く(&O)...\tCtrl+O"},
        {Item, ID_FILE_CLOSE, "閉じる(&C)"},
        {Item, ID_FILE_SAVE, "上書き保存(&S)\tCtrl+S"},
        {Item, ID_FILE_SAVE_AS, "名前を付けて保存(&A)..."},
        {Separator, 0, nullptr},
        {Item, ID_FILE_MRU_FILE1, "最近使ったファイル"},
        {Separator, 0, nullptr},
        {Item, ID_APP_EXIT, "終了(&X)"},
        {End, 0, nullptr},
        {Popup, 0, "編集(&E)"},
        {Item, ID_EDIT_UNDO, "元に戻す(&U)\tCtrl+Z"},
        {Item, ID_EDIT_REDO, "やり直し(&R)\tCtrl+Y"},
        {Separator, 0, nullptr},
        {Item, ID_EDIT_CUT, "切り取り(&T)"},
        {Item, ID_EDIT_COPY, "コピー(&C)"},
        {Item, ID_EDIT_PASTE, "貼り付け(&P)"},
        {Item, ID_EDIT_DELETE, "削除(&D)\tDel"},
        {Separator, 0, nullptr},
        {Item, ID_LIST_SELECT_ALL, "全て選択(&A)\tCtrl+A"},
        {Item, ID_LIST_INVERT_SELECTION, "選択の切り替え(&I)"},
        {Item, ID_TREE_EXPAND_ALL, "フォルダを展開する(&E)"},
        {Item, ID_TREE_COLLAPSE_ALL, "フォルダを折りたたむ(&F)"},
        {Separator, 0, nullptr},
    };
    // The edit popup is still open here, so the shortcut popup nests inside it after its last
    // separator; the next list adds the search item and the End that closes the edit popup.
    Append(entries, ShortcutPopup());
    Append(entries,
        {
            {Item, ID_EDIT_SEARCH, "検索(&F)...\tCtrl+F"},
            {End, 0, nullptr},
            {Popup, 0, "表示(&V)"},
            {Item, ID_VIEW_TOOLBAR, "ツールバー(&T)"},
            {Item, ID_VIEW_STATUS_BAR, "ステータスバー(&S)"},
            {Item, ID_VIEW_LOG, "ログウィンドウ(&L)"},
            {Item, ID_VIEW_COLUMNS, "列の選択(&N)..."},
            {Item, ID_VIEW_FIT_COLUMNS, "列幅の調整(&F)"},
            {Separator, 0, nullptr},
            {Item, ID_VIEW_TOPMOST, "最前面に表示(&M)"},
            {Item, ID_VIEW_REFRESH, "最新の情報に更新(&R)\tF5"},
            {Separator, 0, nullptr},
            {Item, ID_VIEW_CUSTOMIZE_TOOLBAR, "ツールバーのカスタマイズ(&C)"},
            {End, 0, nullptr},
            {Popup, 0, "ツール(&T)"},
            {Item, ID_CHECK_START, "チェック開始(&C)"},
            {Item, ID_CHECK_FOLDER, "フォルダチェック開始(&F)"},
            {Item, ID_CHECK_TREE, "階層フォルダチェック開始(&T)"},
            {Item, ID_CHECK_STOP, "チェック中止(&S)"},
            {Separator, 0, nullptr},
            {Item, ID_RESET_STATE, "状態初期化(&I)"},
            {Item, ID_CHANGE_STATE, "状態変更(&A)"},
            {Item, ID_RENUMBER_IDS, "IDリナンバー(&R)"},
            {Item, ID_TOOL_SERVER_MODULE, "サーバーモジュール(&S)"},
            {Separator, 0, nullptr},
            {Item, ID_TOOL_OPTION, "オプション(&O)..."},
            {End, 0, nullptr},
            {Popup, 0, "ウィンドウ(&W)"},
            {Item, ID_WINDOW_NEW, "新しいウィンドウを開く(&N)"},
            {Item, ID_WINDOW_CASCADE, "重ねて表示(&C)"},
            {Item, ID_WINDOW_TILE_HORZ, "並べて表示(&T)"},
            {Item, ID_WINDOW_SPLIT_VIEW, "分割して表示(&S)"},
            {Item, ID_WINDOW_ARRANGE, "アイコンの整列(&A)"},
            {End, 0, nullptr},
            {Popup, 0, "ヘルプ(&H)"},
            {Item, ID_HELP_CONTENTS, "ヘルプ(&H)"},
            {Item, ID_APP_ABOUT, "Quibel のバージョン情報(&A)..."},
            {End, 0, nullptr},
        });
    return entries;
}

// The tree's and the list's context menus differ in their middle part.
std::vector<Entry> ContextMenu(const char* name, bool list)
{
    // The whole context menu is one outer popup headed by `name`; the single End at the bottom
    // closes it, each popup appended in between being balanced on its own.
    std::vector<Entry> entries {{Popup, 0, name}};
    Append(entries, NewObjectPopup());
    Append(entries,
        {
            {Separator, 0, nullptr},
            {Item, ID_EDIT_CUT, "切り取り(&T)"},
            {Item, ID_EDIT_COPY, "コピー(&C)"},
            {Item, ID_EDIT_PASTE, "貼り付け(&P)"},
            {Item, ID_EDIT_DELETE, "削除(&D)"},
            {Separator, 0, nullptr},
        });
    // `list` doubles as the flag for the check-start item, so only the list menu offers it.
    Append(entries, CheckPopup(list));
    // The save popup, and further down the importance popup and the open item, appear only in the
    // list menu; the tree menu goes from the check popup straight to the shortcut popup and from
    // there to browse.
    if (list) {
        Append(entries,
            {
                {Popup, 0, "保存(&H)"},
                {Item, ID_SAVE_PAGES, "保存開始(&D)"},
                {Item, ID_SAVE_PAGES_WITH_PARAMETERS, "パラメータを指定して保存開始(&P)"},
                {End, 0, nullptr},
            });
    }
    Append(entries, ShortcutPopup());
    if (list) {
        // The open item follows the importance popup's End, so it sits at the outer level beside
        // the other popups, not inside the importance popup.
        Append(entries,
            {
                {Popup, 0, "重要度(&I)"},
                {Item, ID_IMPORTANCE_PLUS1000, "+1000"},
                {Item, ID_IMPORTANCE_PLUS100, " +100"},
                {Item, ID_IMPORTANCE_ZERO, "     0"},
                {Item, ID_IMPORTANCE_MINUS100, " -100"},
                {Item, ID_IMPORTANCE_MINUS1000, "-1000"},
                {End, 0, nullptr},
                {Item, ID_OPEN_OBJECT, "開く(&O)"},
            });
    }
    // This End closes the outer popup opened at the top of the function.
    Append(entries,
        {
            {Item, ID_BROWSE, "閲覧(&V)"},
            {Separator, 0, nullptr},
            {Item, ID_PROPERTIES, "プロパティ(&R)..."},
            {End, 0, nullptr},
        });
    return entries;
}

} // namespace

std::map<UINT, std::vector<MenuTemplateEntry>> QuibelMenus()
{
    // Keyed by resource number; each list begins with a Popup and ends with the End that closes
    // it, the three small menus written out in place.
    return {
        {IDR_MAINFRAME, MainMenu()},
        {IDR_QUIBELTYPE, DocumentMenu()},
        {IDR_TREE_POPUP, ContextMenu("TreePopup", false)},
        {IDR_LIST_POPUP, ContextMenu("ListPopup", true)},
        {IDR_TRAY_MENU,
            {
                {Popup, 0, "TrayMenu"},
                {Item, ID_VIEW_TOPMOST, "最前面に表示(&M)"},
                {Item, ID_TRAY_OPTION, "オプション(&O)"},
                {Separator, 0, nullptr},
                {Item, ID_APP_EXIT, "終了(&X)"},
                {End, 0, nullptr},
            }},
        {IDR_FLATLIST_POPUP,
            {
                {Popup, 0, "FlatListPopup"},
                {Item, ID_FLAT_COPY, "コピー(&C)"},
                {Item, ID_FLAT_DELETE, "削除(&D)"},
                {Separator, 0, nullptr},
                {Item, ID_FLAT_BROWSE, "閲覧(&V)"},
                {Separator, 0, nullptr},
                {Item, ID_FLAT_PROPERTIES, "プロパティ(&R)..."},
                {End, 0, nullptr},
            }},
        {IDR_TOOLBAR_POPUP,
            {
                {Popup, 0, "ToolBarPopup"},
                {Item, ID_TOOLBAR_CUSTOMIZE, "カスタマイズ"},
                {End, 0, nullptr},
            }},
    };
}
