/*
 * Connects OLE-style data objects to Qt's drag data. COleDataObject converts a QMimeData's content
 * into the requested clipboard format and copies it into a new global block. COleDataSource keeps
 * a list of offers and shows them to targets through CSourceMimeData, which asks BlockFor for a
 * block only when a target retrieves one of the format's MIME types. DoDragDrop hands that data to
 * the test hook or to a QDrag, then rethrows any exception stored while rendering. The source and
 * its mime objects point at each other, so the destructor detaches both before freeing the blocks.
 */
#include "platform/afx/OleData.h"

#include "platform/clipboard/ClipboardFormats.h"
#include "platform/memory/GlobalMemory.h"
#include "platform/process/HookSlot.h"

#include <QCoreApplication>
#include <QDrag>
#include <QMimeData>

#include <string>
#include <utility>

namespace {

CHookSlot<DragDropHook> g_dragDropHook;

// Each DROPEFFECT bit maps to its own Qt action: COPY|LINK (5) gives CopyAction|LinkAction, and 0
// gives an empty set.
Qt::DropActions ToDropActions(DROPEFFECT effects)
{
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    return actions;
}

// TargetMoveAction also counts as a move; IgnoreAction and any other value give DROPEFFECT_NONE.
DROPEFFECT FromDropAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return DROPEFFECT_MOVE;
    case Qt::LinkAction:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

} // namespace

// The offered formats as MIME types; each is rendered when a target first
// asks for it. Qt calls it from its event dispatch, which no exception may
// cross: a rendering error is kept for DoDragDrop.
class COleDataSource::CSourceMimeData : public QMimeData
{
public:
    explicit CSourceMimeData(COleDataSource* source)
        : m_source(source)
    {
    }

    // Once detached, formats() lists nothing and retrieveData answers an empty variant, so data
    // that outlives its source never reaches it.
    void Detach() { m_source = nullptr; }

    QStringList formats() const override
    {
        QStringList types;
        if (!m_source)
            return types;
        // A MIME type that several offered formats map to is listed once, at the place of the
        // first such offer.
        for (const Offer& offer : m_source->m_offers) {
            for (const QString& type : ClipboardMimeTypes(offer.format)) {
                if (!types.contains(type))
                    types.append(type);
            }
        }
        return types;
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (!m_source)
            return QVariant();
        try {
            // The first offer whose block can be copied and converted answers; an offer that fails
            // at either step falls through to the next matching one.
            for (const Offer& offer : m_source->m_offers) {
                if (!ClipboardMimeTypes(offer.format).contains(mimeType))
                    continue;
                std::string bytes;
                if (!GlobalCopyBytes(m_source->BlockFor(offer.format), bytes))
                    continue;
                QMimeData converted;
                if (ClipboardBytesToMime(offer.format, bytes, &converted))
                    return converted.data(mimeType);
            }
        } catch (...) {
            // Only the latest error is kept, and the target gets no data for this request.
            m_source->m_renderError = std::current_exception();
        }
        return QVariant();
    }

private:
    COleDataSource* m_source;
};

void COleDataObject::Attach(const QMimeData* data)
{
    m_data = data;
}

void COleDataObject::Release()
{
    m_data = nullptr;
}

// A format counts as available once conversion succeeds, even with no bytes, where GetGlobalData
// would give null.
BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const
{
    std::string bytes;
    return m_data && ClipboardBytesFromMime(*m_data, format, &bytes) ? TRUE : FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const
{
    std::string bytes;
    // A format announced but not rendered comes without bytes.
    if (!m_data || !ClipboardBytesFromMime(*m_data, format, &bytes) || bytes.empty())
        return nullptr;
    return GlobalAllocCopy(GMEM_MOVEABLE | GMEM_SHARE, bytes);
}

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource()
{
    if (m_mime)
        static_cast<CSourceMimeData*>(m_mime.get())->Detach();
    if (m_dragged)
        static_cast<CSourceMimeData*>(m_dragged.data())->Detach();
    // This frees cached blocks and rendered ones alike, since both are stored in the offer.
    for (const Offer& offer : m_offers) {
        if (offer.block)
            GlobalFree(offer.block);
    }
}

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL block)
{
    // A cached block counts as rendered, so BlockFor never calls OnRenderGlobalData for it.
    m_offers.push_back(Offer {format, block, false, true});
}

void COleDataSource::DelayRenderData(CLIPFORMAT format)
{
    m_offers.push_back(Offer {format, nullptr, true, false});
}

// The base renders nothing, so a delayed format without an override gives targets no data.
BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*)
{
    return FALSE;
}

HGLOBAL COleDataSource::BlockFor(CLIPFORMAT format)
{
    // Only the first offer of a format is ever consulted; a later offer of the same format is
    // never reached.
    for (Offer& offer : m_offers) {
        if (offer.format != format)
            continue;
        if (!offer.rendered) {
            // Marked first, so a format whose rendering failed is not
            // tried again on every request.
            offer.rendered = true;
            FORMATETC description;
            description.cfFormat = format;
            HGLOBAL block = nullptr;
            if (OnRenderGlobalData(&description, &block))
                offer.block = block;
        }
        return offer.block;
    }
    return nullptr;
}

std::unique_ptr<QMimeData> COleDataSource::TakeMimeData()
{
    // This hands over the object GetMimeData made and empties m_mime, so a later GetMimeData
    // builds a fresh one.
    if (!m_mime)
        return std::make_unique<CSourceMimeData>(this);
    return std::move(m_mime);
}

const QMimeData* COleDataSource::GetMimeData()
{
    if (!m_mime)
        m_mime = std::make_unique<CSourceMimeData>(this);
    return m_mime.get();
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD allowedEffects)
{
    // Cleared so that only errors raised during this drag surface here.
    m_renderError = nullptr;
    std::unique_ptr<QMimeData> mime = TakeMimeData();
    DROPEFFECT effect;
    if (const DragDropHook hook = g_dragDropHook.Get()) {
        // With the hook, `mime` is still owned here and is deleted when the function returns.
        effect = hook(*mime, allowedEffects);
    } else {
        // The drag owns its data and is deleted by Qt's loop once the drop
        // has been delivered; the data is detached when the source goes.
        auto* drag = new QDrag(QCoreApplication::instance());
        // Recorded before ownership passes to the drag, so the destructor can detach the data
        // while Qt still holds it; the QPointer becomes null once Qt deletes it.
        m_dragged = mime.get();
        drag->setMimeData(mime.release());
        effect = FromDropAction(drag->exec(ToDropActions(allowedEffects)));
        drag->deleteLater();
    }
    if (m_renderError)
        std::rethrow_exception(std::exchange(m_renderError, nullptr));
    return effect;
}

DragDropHook SetDragDropHookForTesting(DragDropHook hook)
{
    return g_dragDropHook.Set(std::move(hook));
}
