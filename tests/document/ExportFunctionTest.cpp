/*
 * Tests an export plug-in entry end to end. The entry loads a probe library, hands the document to
 * its export as text records, and passes the export's result back; failures come back as errors.
 * The fixture keeps its own handle on the probe library for the whole test. Because of that, the
 * probe's static state survives each Export call loading and freeing the library again, and it can
 * be read through ProbeLines and set through SetProbeResult. Export builds a fresh entry and fresh
 * services over the fixture's document on every call.
 */
#include "document/FunctionEntry.h"
#include "document/QbApp.h"
#include "document/QuibelDoc.h"
#include "model/ObjectIdPool.h"
#include "model/ObjectSelection.h"
#include "model/QbLink.h"
#include "platform/process/DynamicLibrary.h"
#include "platform/process/Module.h"

#include "DocumentFixture.h"

namespace {

using ProbeLinesFunction = const char* (*)();
using SetProbeResultFunction = void (*)(int);

// Holds the probe library loaded for the whole test, so that what its
// export saw can be asked after each call has freed the library again.
class ExportFunctionTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Loaded before any export call, so the library's reference count stays above zero between
        // calls and the probe's recorded lines remain readable.
        probe = LoadLibraryA(QUIBEL_EXPORT_PROBE);
        ASSERT_NE(probe, nullptr);
        probeLines = reinterpret_cast<ProbeLinesFunction>(GetProcAddress(probe, "ProbeLines"));
        setProbeResult
            = reinterpret_cast<SetProbeResultFunction>(GetProcAddress(probe, "SetProbeResult"));
        ASSERT_TRUE(probeLines && setProbeResult);
        // The probe's result is set explicitly so each test starts from PLUGIN_OK.
        setProbeResult(PLUGIN_OK);
        ASSERT_TRUE(doc.OnNewDocument());
    }
    void TearDown() override
    {
        FreeLibrary(probe);
        DocumentTest::TearDown();
    }

    PluginResult Export(const char* function = "ExportProbe")
    {
        CExportFunctionEntry entry(QUIBEL_EXPORT_PROBE, FUNCTION_EXPORT, function, "probe");
        CFakeServices services(&doc);
        return entry.Execute(&services);
    }

    HMODULE probe = nullptr;
    ProbeLinesFunction probeLines = nullptr;
    SetProbeResultFunction setProbeResult = nullptr;
    CQuibelDoc doc;
};

TEST_F(ExportFunctionTest, ADocumentWithItsRootAloneArrivesAsOneRecord)
{
    EXPECT_EQ(Export(), PLUGIN_OK);
    const std::string lines = probeLines();
    // rfind from position 0 can only match at the start, so this checks that the text begins with
    // the header followed by the root record's type, ID 0 and title.
    EXPECT_EQ(lines.rfind("ROOTOBJECTCOUNT:1\nSELECTEDFOLDERID:-1\n_\nTYPE:2\nID:0\n"
                          "TITLE:ブックマーク\n",
                  0),
        0u)
        << lines;
    // The header and one record, each ended by "_"; the block stays the
    // editor's.
    std::size_t ends = 0;
    // Counts record terminators: one ends the header and one ends the lone root record, giving 2.
    for (std::size_t at = lines.find("\n_\n"); at != std::string::npos;
         at = lines.find("\n_\n", at + 1))
        ++ends;
    EXPECT_EQ(ends, 2u);
    EXPECT_EQ(lines.find("EXPANDEDFOLDERIDS"), std::string::npos);
    // The last 14 characters are the final "_" line plus the probe's 12-character note that the
    // block was kept.
    EXPECT_EQ(lines.substr(lines.size() - 14), "_\n(block kept)");
}

TEST_F(ExportFunctionTest, TheTreeArrivesRenumberedAndKeepsItsNewIDs)
{
    CQbObject* root = doc.GetRoot();
    CQbObject* folder = AddChild(root, new CQbFolder("F"));
    CQbObject* page = AddChild(folder, new CQbURL("p", "http://example.com/"));
    auto* alias = AddChild(root, new CQbLink("a"));
    alias->SetOriginal(page);
    doc.InsertObjects({folder, alias});
    // The nodes get scattered IDs 5, 9 and 12 and the pool is rebuilt, so the export's renumbering
    // to 0..3 is visible.
    folder->SetID(5);
    page->SetID(9);
    alias->SetID(12);
    doc.GetIdPool()->Rebuild(root);

    EXPECT_EQ(Export(), PLUGIN_OK);
    const std::string lines = probeLines();
    std::string ids;
    std::string originals;
    // Collects each record's ID value, the text between "\nID:" and the next line break, into a
    // comma-separated list.
    for (std::size_t at = lines.find("\nID:"); at != std::string::npos;
         at = lines.find("\nID:", at + 1))
        ids += lines.substr(at + 4, lines.find('\n', at + 1) - at - 4) + ",";
    const std::size_t original = lines.find("ORIGINALID:");
    ASSERT_NE(original, std::string::npos);
    EXPECT_EQ(ids, "0,1,2,3,");
    // The alias's original is the page, which took ID 2 in the order root, F, p, a.
    EXPECT_EQ(lines.substr(original, 13), "ORIGINALID:2\n");
    EXPECT_EQ(
        (std::vector<std::int32_t> {root->GetID(), folder->GetID(), page->GetID(), alias->GetID()}),
        (std::vector<std::int32_t> {0, 1, 2, 3}));

    // The pool follows the tree: the next node takes the lowest free ID.
    CQbObjectVector added {new CQbURL("new")};
    // The export renumbered the nodes to 0..3, so the lowest free ID in the pool is 4.
    doc.Insert(added, CObjectSelection(root, nullptr), FALSE);
    EXPECT_EQ(added.front()->GetID(), 4);
}

TEST_F(ExportFunctionTest, ThePlugInsResultIsPassedBack)
{
    setProbeResult(PLUGIN_CANCEL);
    EXPECT_EQ(Export(), PLUGIN_CANCEL);
}

TEST_F(ExportFunctionTest, FailuresGiveAnErrorAndFreeTheLibrary)
{
    // The fixture's handle is dropped so that the module lookup below shows whether the failed
    // call released its own load.
    FreeLibrary(probe);
    probe = nullptr;
    EXPECT_EQ(Export("NoSuchExport"), PLUGIN_ERROR);
    // A missing export still leaves the library unloaded.
    EXPECT_EQ(GetModuleHandleA(QUIBEL_EXPORT_PROBE), nullptr);

    EXPECT_EQ(
        CallExportFunction("/no/such/library.so", "ExportProbe", {doc.GetRoot()}), PLUGIN_ERROR);

    CExportFunctionEntry entry(QUIBEL_EXPORT_PROBE, FUNCTION_EXPORT, "ExportProbe", "probe");
    // Services with no document give an error, and so do no services at all.
    CFakeServices noDocument(nullptr);
    EXPECT_EQ(entry.Execute(&noDocument), PLUGIN_ERROR);
    EXPECT_EQ(entry.Execute(nullptr), PLUGIN_ERROR);

    // Reloaded so TearDown's FreeLibrary has a handle to release.
    probe = LoadLibraryA(QUIBEL_EXPORT_PROBE);
}

} // namespace
