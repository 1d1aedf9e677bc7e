// The converter between the collection and a folder tree of Internet
// shortcut files, as the browser keeps its Favorites: an import reads a
// chosen folder into one top-level folder (in the user's menu order when it
// is the Favorites folder itself), an export writes a folder's contents as
// shortcut files and subfolders into a chosen folder.
#pragma once

#include "Tranvek/common/AbstractConv.h"

class CIEFavorites;

class CFavoritesConv : public CAbstractConv
{
public:
    CFavoritesConv();
    ~CFavoritesConv() override;

    // Progress of the run: a start resets the position.
    void Start(int count);
    void Step(const CString& text);
    void End();

protected:
    // The imported tree stays the converter's until it goes or imports again.
    void DoImport(const CString& path, CQbObject*& root) override;
    void DoExport(const CString& path, CQbFolder* root) override;
    CString SelectImportSource(const CString& current) override;
    // A folder that is not empty is confirmed first.
    CString SelectExportTarget(const CString& current) override;

public:
    // One listener: adding replaces it, removing clears it.
    void AddListener(CConvertListener* listener) override;
    void RemoveListener(CConvertListener* listener) override;

private:
    CQbFolder* ImportFolder(const CString& path);
    CQbObject* ReadShortcut(const CString& path);
    // `folderPath` ends with '/' and lies inside the chosen folder.
    void ExportFolder(const CString& folderPath, const CQbObject* folder);
    void DeleteImportedRoot();

    CQbObject* m_root = nullptr;
    CConvertListener* m_listener = nullptr;
    int m_count = 0;
};

// The menu order that the user gave the Favorites menu, applied to `folder`
// and every folder below it; `relativePath` names `folder` inside the
// Favorites folder ("" for the folder itself).
void ApplyMenuOrder(CQbObject* folder, const CString& relativePath, CIEFavorites& favorites);

// The file or folder name written for a title: the characters a name cannot
// hold become '_', and a name that would climb out of or stand for its
// folder ("", ".", "..") gets a leading '_'; cut at a character boundary so
// that "<name><suffix>" fits the file system. Escapes such as "%C3%A9"
// that FavoritesTitleFromName writes for bytes without a code page 932 form
// become those bytes again; every other '%' stays a '%' of the name, so a
// title holding "%E6%97%A5" comes back as itself.
CString MakeFavoritesFileName(const CString& title, const char* suffix);
// The title of a file or folder name as the platform lists it: characters
// without a code page 932 form are "%XX" escapes of their bytes, and a '%'
// of the name is itself.
CString FavoritesTitleFromName(const CString& name);
