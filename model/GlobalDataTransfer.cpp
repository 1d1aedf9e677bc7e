/*
 * Moves a data set into or out of a global memory block by running its Load or Save over an
 * archive on a shared file that wraps the block.
 */
#include "model/GlobalDataTransfer.h"

#include "model/QbArchiveStream.h"
#include "platform/files/CSharedFile.h"
#include "platform/streams/CArchive.h"

namespace {

constexpr int kArchiveBuffer = 4096;
constexpr UINT kBlockGrowth = 4096;

} // namespace

BOOL LoadDataFromGlobal(HGLOBAL block, CQbData& data)
{
    CSharedFile file;
    // FALSE keeps the file from reallocating the block it reads.
    file.SetHandle(block, FALSE);
    CArchive archive(&file, CArchive::load, kArchiveBuffer);
    CQbArchiveStream stream(archive);
    const BOOL loaded = data.Load(stream);
    stream.Close();
    return loaded;
}

BOOL SaveDataToGlobal(HGLOBAL& block, CQbData& data)
{
    block = nullptr;
    CSharedFile file(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, kBlockGrowth);
    CArchive archive(&file, CArchive::store, kArchiveBuffer);
    CQbArchiveStream stream(archive);
    const BOOL saved = data.Save(stream);
    stream.Close();
    // Detach hands the block over to the caller.
    block = file.Detach();
    return saved;
}
