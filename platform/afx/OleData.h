// The class library's OLE data objects over Qt's drag data. A data object
// reads a QMimeData (a drop, the clipboard) in the Windows formats of
// ClipboardFormats.h; a data source offers blocks in those formats, cached
// or rendered when a target first asks, as a QMimeData that a drag carries.
#pragma once

#include "platform/WinTypes.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;

using CLIPFORMAT = WORD;

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;

constexpr DWORD TYMED_HGLOBAL = 1;

// The description of the data asked for; only global memory is offered.
struct FORMATETC
{
    CLIPFORMAT cfFormat = 0;
    DWORD tymed = TYMED_HGLOBAL;
};
using LPFORMATETC = FORMATETC*;

class COleDataObject
{
public:
    COleDataObject() = default;
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // Reads `data`, which its owner keeps; once it is deleted the object
    // offers nothing.
    void Attach(const QMimeData* data);
    void Release();

    BOOL IsDataAvailable(CLIPFORMAT format) const;
    // A new block with the data that the caller frees; null when the format
    // is not there or came without data.
    HGLOBAL GetGlobalData(CLIPFORMAT format) const;

private:
    QPointer<const QMimeData> m_data;
};

class COleDataSource
{
public:
    COleDataSource();
    virtual ~COleDataSource();
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Offers the block as it is; the source owns it from now on.
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL block);
    // Offers the format; OnRenderGlobalData makes it when a target asks.
    void DelayRenderData(CLIPFORMAT format);
    // Stores a new block in `block` and answers TRUE; FALSE when the format
    // cannot be given. The block then belongs to the source.
    virtual BOOL OnRenderGlobalData(LPFORMATETC format, HGLOBAL* block);

    // Runs the drag of what is offered and answers the effect the target
    // chose (DROPEFFECT_NONE when it refused). An exception raised while a
    // format was rendered for a target is raised here, after the drag.
    DROPEFFECT DoDragDrop(
        DWORD allowedEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);

    // The data as a target sees it, for the source's own checks; the source
    // keeps it.
    const QMimeData* GetMimeData();

private:
    class CSourceMimeData;
    friend class CSourceMimeData;

    struct Offer
    {
        CLIPFORMAT format;
        HGLOBAL block; // null until rendered
        bool delayed;
        bool rendered;
    };
    // The offered block of the format, rendering it on first use; null when
    // it cannot be had.
    HGLOBAL BlockFor(CLIPFORMAT format);
    std::unique_ptr<QMimeData> TakeMimeData();

    std::vector<Offer> m_offers;
    std::unique_ptr<QMimeData> m_mime;
    QPointer<QMimeData> m_dragged; // the data a running drag carries
    std::exception_ptr m_renderError;
};

// Tests run drags without a display: while a hook is set, DoDragDrop hands
// it the drag's data and the allowed effects instead of starting a drag, and
// answers what it returns.
using DragDropHook = std::function<DROPEFFECT(const QMimeData& data, DROPEFFECT allowed)>;
DragDropHook SetDragDropHookForTesting(DragDropHook hook);
