// The converter behind the Netscape bookmark imports and exports: the reader
// and its model builder for an import, the writer for an export.
#pragma once

#include "Tranvek/common/AbstractConv.h"

#include <memory>

class CBookmarkParser;
class CBookmarkWriter;
class CQbBookmarkBuilder;

class CBookmarkConv : public CAbstractConv
{
public:
    // 0: version 4 files, 1: version 6/7 files.
    explicit CBookmarkConv(int dialect);
    ~CBookmarkConv() override;

protected:
    // The imported tree stays the converter's (it goes with the builder).
    void DoImport(const CString& path, CQbObject*& root) override;
    void DoExport(const CString& path, CQbFolder* root) override;
    CString SelectImportSource(const CString& current) override;
    CString SelectExportTarget(const CString& current) override;

public:
    // To both the reader and the writer.
    void AddListener(CConvertListener* listener) override;
    void RemoveListener(CConvertListener* listener) override;

private:
    CString GetFilter() const;

    int m_dialect;
    std::unique_ptr<CQbBookmarkBuilder> m_builder;
    std::unique_ptr<CBookmarkParser> m_parser;
    std::unique_ptr<CBookmarkWriter> m_writer;
};
