// The antenna page: an HTML page that lists the chosen bookmarks by their
// last update, newest first, merged into a template file that the user
// keeps. The page is opened once it is written.
#pragma once

#include "Tranvek/common/AbstractConv.h"
#include "foundation/VersionInfo.h"
#include "model/QbObject.h"

#include <cstdint>
#include <string>

// The texts that take the place of the template's tags, in code page 932.
struct AntennaTexts
{
    std::string body; // "<antenna:body>"
    std::string timestamp; // "<antenna:timestamp>"
    std::string version; // "<antenna:version>"
    std::string title; // "<antenna:title>"
};

// The items of the page: the descendants of the first node (the root
// included, depth first) marked as top, that are marked as targets, newest
// update first. None without a top node.
CQbObjectVector GetAntennaItems(CQbObject* root);
// The list of the items; "" for none. Titles, addresses and authors are
// escaped, and only web, FTP and file addresses become links.
std::string MakeAntennaBody(const CQbObjectVector& items);
std::string MakeAntennaTimestamp(std::int32_t now);
std::string MakeAntennaVersion(const CVersionInfo& version);
// Replaces the first of the tags (body, timestamp, version, title, tried in
// this order, in any letter case) that the line holds by its text, taken
// literally; later tags of the line stay. `line` and the texts share one
// encoding; false when the line holds no tag.
bool ReplaceAntennaTag(std::string& line, const AntennaTexts& texts);

class CAntennaConv : public CAbstractConv
{
public:
    CAntennaConv();
    ~CAntennaConv() override;

protected:
    // The library offers no antenna import.
    void DoImport(const CString& path, CQbObject*& root) override;
    void DoExport(const CString& path, CQbFolder* root) override;
    CString SelectImportSource(const CString& current) override;
    CString SelectExportTarget(const CString& current) override;

public:
    // One listener: adding replaces it, removing clears it.
    void AddListener(CConvertListener* listener) override;
    void RemoveListener(CConvertListener* listener) override;

private:
    CConvertListener* m_listener = nullptr;
    bool m_openAfterWriting = true;
    CQbFolder* m_root = nullptr;
};
