// The node property dialog's own pages: general, connection, saved page and
// virtual folder. Each reads and writes the dialog's working copy of the
// edited node, never the document; the dialog hands the copy on.
#pragma once

#include "ui/TabPage.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class CEditControl;
class CPropertyEditor;
class CQbObject;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;

// General page.
constexpr int IDC_PROPERTY_TITLE = 1000;
constexpr int IDC_PROPERTY_URL = 1001;
constexpr int IDC_PROPERTY_COMMENT = 1002;
constexpr int IDC_PROPERTY_CHECK_URL = 1003;
constexpr int IDC_PROPERTY_ADD_TIME = 1004;
constexpr int IDC_PROPERTY_MODIFY_TIME = 1005;
constexpr int IDC_PROPERTY_UPDATE_TIME = 1006;
constexpr int IDC_PROPERTY_VISIT_TIME = 1007;
// Also the saved path and the virtual folder's limit on their pages.
constexpr int IDC_PROPERTY_NUMBER = 1018;
constexpr int IDC_PROPERTY_CODE = 1082;
constexpr int IDC_PROPERTY_SIZE = 1084;
constexpr int IDC_PROPERTY_MESSAGE = 1086;
constexpr int IDC_PROPERTY_RANK = 1150;
// The title label; the general page's other labels follow its numbers.
constexpr int IDC_PROPERTY_TITLE_LABEL = 1073;
// Connection page.
constexpr int IDC_PROPERTY_NEED_AUTHENTICATION = 1144;
constexpr int IDC_PROPERTY_USER = 1145;
constexpr int IDC_PROPERTY_PASSWORD = 1146;
// Saved-page page; the path is IDC_PROPERTY_NUMBER.
constexpr int IDC_PROPERTY_SAVE_TIME = 1232;
// Virtual-folder page; the title is IDC_PROPERTY_TITLE, the limit
// IDC_PROPERTY_NUMBER.
constexpr int IDC_PROPERTY_SORT_COLUMN = 1239;
constexpr int IDC_PROPERTY_ASCENDING = 1043;
constexpr int IDC_PROPERTY_DESCENDING = 1044;

// What every property page shares: the dialog's editor, through which it
// reaches the working copy and shows its refusals.
class CPropertyPage : public CTabPageDialog
{
public:
    CPropertyPage(UINT templateId, CPropertyEditor* editor);

protected:
    // The working copy; null when the edited node is gone.
    CQbObject* GetObject() const;
    // Shows the refusal and puts the focus on the control; FALSE.
    BOOL Refuse(const CString& text, int controlId);
    QLineEdit* Edit(int id) const;
    QLineEdit* AddEdit(int id);
    QLabel* AddLabel(int id, const CString& text);
    void SetEditText(int id, const CString& text);

    CPropertyEditor* m_editor;
};

// "全般": the node's texts, times, visits, importance and last check.
class CMiscPropertyDlg : public CPropertyPage
{
public:
    explicit CMiscPropertyDlg(CPropertyEditor* editor);
    ~CMiscPropertyDlg() override;

    CString GetTitle() override;
    BOOL OnInitDialog() override;
    void OnActivate() override;
    // Refuses an empty title, a negative visit count and an importance
    // outside its range; writes title, comment, visits, importance, URL
    // and check URL, never the times or the check results.
    BOOL Apply() override;

private:
    std::unique_ptr<CEditControl> m_comment;
};

// "接続": the user authentication of the node's requests.
class CNetworkPropertyDlg : public CPropertyPage
{
public:
    explicit CNetworkPropertyDlg(CPropertyEditor* editor);

    CString GetTitle() override;
    BOOL OnInitDialog() override;
    void OnActivate() override;
    // User and password are written even with authentication off. Refuses
    // only a value the node's property list cannot hold beside the others.
    BOOL Apply() override;

private:
    // User and password are editable while authentication is on.
    void EnableCredentials();

    QPointer<QAbstractButton> m_needAuthentication;
};

// "保存": where the node's page was saved, and when.
class CSavePropertyDlg : public CPropertyPage
{
public:
    explicit CSavePropertyDlg(CPropertyEditor* editor);

    CString GetTitle() override;
    BOOL OnInitDialog() override;
    void OnActivate() override;
    BOOL Apply() override { return TRUE; }
};

// "仮想フォルダ": the virtual folder's title, sort column, order and limit.
class CVirtualFolderPropertyDlg : public CPropertyPage
{
public:
    explicit CVirtualFolderPropertyDlg(CPropertyEditor* editor);

    CString GetTitle() override;
    BOOL OnInitDialog() override;
    void OnActivate() override;
    // Refuses no sort column chosen.
    BOOL Apply() override;

private:
    QPointer<QComboBox> m_columns;
};

// The text of an edit as the signed number the dialogs read: leading and
// trailing blanks allowed, an optional sign, decimal digits; 0 for a text
// that is no number; clamped to 32 bits.
std::int32_t ParseSignedNumber(const CString& text);

// The saved-page location of the node as the page shows it: a file URL
// becomes its path.
CString SavedPathOf(const CQbObject* node);
