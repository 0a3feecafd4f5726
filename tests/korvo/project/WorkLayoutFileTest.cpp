// The workstation layout file: its stored form, round trips with relative data file paths,
// when it is written, the version without the dialog rectangle, and every way a file can be
// unusable (missing, foreign, newer, inconsistent, cut short) giving the default layout.
#include "korvo/project/WorkLayoutFile.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/base/Path.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
// Records of other parts that store one marker word and remember what was adopted.
class FakeRecords : public WorkstationRecords
{
public:
    void StoreToolSettings(CArchive& ar) override { ar << marker; }
    // Reads into pending and leaves marker alone, so a file that fails later has changed nothing.
    // The value counts only once Adopt is called.
    void LoadToolSettings(CArchive& ar) override
    {
        ar >> pending;
        ++loads;
    }
    RECT GetOpcItemDialogRect() const override { return rect; }
    // The second step of a load, for a file that was read completely. A null rectangle means the
    // file had none, and the present one is kept.
    void Adopt(const RECT* read) override
    {
        marker = pending;
        if (read)
            rect = *read;
        ++adopted;
    }
    // The other end of a load: the value read is given up and marker and rect stay as they were.
    void Discard() override { ++discarded; }

    LONG marker = 0x5157;
    LONG pending = 0;
    RECT rect{10, 20, 300, 400};
    int loads = 0;
    int adopted = 0;
    int discarded = 0;
};

// Answers each question from a public field, so a test sets the conditions directly and sees what
// was changed. The page count is separate from the layout's placements, so the two can be made to
// disagree.
class FakeDocument : public WorkLayoutDocument
{
public:
    CString GetWorkLayoutPath() const override { return path; }
    int GetPageCount() const override { return pages; }
    BOOL UsesRelativePaths() const override { return relative; }
    CString GetProjectFolder() const override { return folder; }
    CWorkLayout& GetWorkLayout() override { return layout; }
    BOOL IsLayoutFileBlocked() const override { return blocked; }
    void SetLayoutFileBlocked(BOOL set) override { blocked = set; }
    BOOL IsSavedState() const override { return savedState; }
    BOOL KeepsWorkLayout() const override { return keep; }

    CString path;
    int pages = 2;
    BOOL relative = FALSE;
    CString folder;
    CWorkLayout layout;
    BOOL blocked = FALSE;
    BOOL savedState = FALSE;
    BOOL keep = TRUE;
};

class WorkLayoutFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = korvo::test::NewTestFolder();
        m_document.path = SystemPath(Host());
        // The folder ends in a backslash, so a test can append a relative name to it as it is.
        m_document.folder = SystemPath(m_folder) + "\\";
    }

    std::string Host() const { return m_folder + "/plant.KWL"; }

    // Appends one window position in its stored order: four edges, two zeros, zoom, show state and
    // flags byte. It returns the builder it was given, so the caller's bytes grow in place.
    static ArchiveBytes& Placement(ArchiveBytes& b, const RECT& r, LONG show, BYTE flags)
    {
        return b.Object("CComplexWindowPos")
            .I32(r.left)
            .I32(r.top)
            .I32(r.right)
            .I32(r.bottom)
            .I32(0)
            .I32(0)
            .F32(1.0f)
            .I32(show)
            .U8(flags);
    }
    // The stored form of a default layout of `pages` pages, up to the dialog rectangle.
    static ArchiveBytes DefaultLayout(const char* header, int pages, const std::string& dataPath)
    {
        ArchiveBytes b;
        // 0x5157 is the marker a new FakeRecords stores; the tool settings come straight after the
        // header.
        b.Raw(Bytes(header, header + 7)).I32(0x5157);
        // The main window's position stands alone, before the array with one position per page.
        Placement(b, RECT{}, 3, 0);
        b.Object("CObArray").Count(static_cast<unsigned>(pages));
        for (int i = 0; i < pages; ++i)
            Placement(b, RECT{}, 3, 0);
        b.Object("CDWordArray").Count(0).Object("CDWordArray").Count(0);
        // The layout value, which equals the page count by default, then the three switches and
        // the number of open windows, 0.
        b.I32(pages).I32(1).I32(1).I32(1).I32(0);
        // All eight page slots are stored, however few windows are open.
        for (int i = 0; i < 8; ++i)
            b.I32(0);
        b.U32(CDockState::kMagic).U16(1).U16(0).I32(0).I32(0);
        b.Str(dataPath);
        // The dialog rectangle is left to the caller, because a file of version 316 ends here and
        // one of 317 has four more values.
        return b;
    }

    static bool IsDefault(const CWorkLayout& layout, int pages)
    {
        // The number of placements is compared first, as the loop below relies on it for its
        // indexes.
        if (layout.m_pagePlacements.GetSize() != pages || layout.m_layoutValue != pages ||
            layout.m_layoutList1.GetSize() != 0 || layout.m_layoutList2.GetSize() != 0 ||
            !layout.m_dockState.m_arrBarInfo.empty() || layout.m_mainWindow.m_showState != 3)
            return false;
        for (int i = 0; i < pages; ++i)
        {
            const CComplexWindowPos* p = layout.m_pagePlacements.GetAt(i);
            if (p->m_zoom != 1.0f || p->m_showState != 3 || p->m_flags != 0)
                return false;
        }
        return true;
    }

    std::string m_folder;
    FakeDocument m_document;
    FakeRecords m_records;
};
} // namespace

TEST_F(WorkLayoutFileTest, DefaultLayoutHasItsStoredForm)
{
    m_document.layout.SetDefaults(2);
    ASSERT_TRUE(CWorkLayoutFile::Save(m_document, m_records, FALSE));
    // The four numbers at the end are the rectangle of FakeRecords, stored last.
    const Bytes expected = DefaultLayout("KWL317", 2, "").I32(10).I32(20).I32(300).I32(400).Get();
    EXPECT_EQ(korvo::test::ReadBytes(Host()), expected);
}

TEST_F(WorkLayoutFileTest, FilledLayoutReadsBackWithARelativeDataFilePath)
{
    CWorkLayout& layout = m_document.layout;
    // The values set from here on differ from the defaults, so a field that was not stored or not
    // read shows up as a default in the checks below.
    layout.SetDefaults(3);
    layout.m_mainWindow.m_rect = RECT{1, 2, 803, 604};
    layout.m_mainWindow.m_flags = CComplexWindowPos::kRectValid;
    layout.m_pagePlacements.GetAt(1)->m_zoom = 2.5f;
    layout.m_pagePlacements.GetAt(2)->m_showState = CComplexWindowPos::showNormal;
    layout.m_layoutList1.Add(7);
    layout.m_layoutList2.Add(8);
    layout.m_layoutList2.Add(9);
    layout.m_layoutValue = 2;
    layout.m_layoutSwitches[1] = 0;
    layout.m_openWindowCount = 2;
    layout.m_openWindowPages[0] = 2;
    layout.m_openWindowPages[1] = 0;
    CControlBarInfo bar;
    bar.m_nBarID = 59392;
    layout.m_dockState.m_arrBarInfo.push_back(bar);
    // An absolute path inside the project's folder. Only because relative paths are switched on
    // below is the folder cut off, leaving values\night.KDF in the file.
    layout.m_dataFilePath = m_document.folder + "values\\night.KDF";
    m_document.relative = TRUE;
    m_records.marker = 77;
    ASSERT_TRUE(CWorkLayoutFile::Save(m_document, m_records, FALSE));

    // The data file is stored relative to the project's folder.
    const Bytes bytes = korvo::test::ReadBytes(Host());
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("values\\night.KDF"), std::string::npos);
    // The folder must not appear anywhere in the file, not only be missing in front of this name.
    EXPECT_EQ(text.find(std::string(m_document.folder)), std::string::npos);

    // A second document and new records make sure the values come from the file. The new marker
    // starts at 0x5157, so 77 can only have been read.
    FakeDocument loaded;
    loaded.path = m_document.path;
    loaded.folder = m_document.folder;
    loaded.relative = TRUE;
    loaded.pages = 3;
    FakeRecords records;
    CWorkLayoutFile::Load(loaded, records, FALSE);
    const CWorkLayout& read = loaded.layout;
    EXPECT_EQ(records.adopted, 1);
    EXPECT_EQ(records.marker, 77);
    EXPECT_EQ(read.m_mainWindow.m_rect.right, 803);
    EXPECT_EQ(read.m_mainWindow.m_flags, CComplexWindowPos::kRectValid);
    ASSERT_EQ(read.m_pagePlacements.GetSize(), 3);
    EXPECT_EQ(read.m_pagePlacements.GetAt(1)->m_zoom, 2.5f);
    EXPECT_EQ(read.m_pagePlacements.GetAt(2)->m_showState, CComplexWindowPos::showNormal);
    ASSERT_EQ(read.m_layoutList1.GetSize(), 1);
    EXPECT_EQ(read.m_layoutList1.GetAt(0), 7u);
    ASSERT_EQ(read.m_layoutList2.GetSize(), 2);
    EXPECT_EQ(read.m_layoutValue, 2);
    EXPECT_EQ(read.m_layoutSwitches[1], 0);
    EXPECT_EQ(read.m_openWindowCount, 2);
    EXPECT_EQ(read.m_openWindowPages[0], 2);
    ASSERT_EQ(read.m_dockState.m_arrBarInfo.size(), 1u);
    EXPECT_EQ(read.m_dockState.m_arrBarInfo[0].m_nBarID, 59392u);
    // The stored relative name has become the full path again, equal to the one that was saved.
    EXPECT_EQ(read.m_dataFilePath, layout.m_dataFilePath);
    EXPECT_EQ(GetLayoutFileVersion(), kLayoutFileVersion);
}

TEST_F(WorkLayoutFileTest, WhenTheFileIsWritten)
{
    struct Case
    {
        const char* name;
        bool hasPath;
        BOOL blocked;
        BOOL force;
        BOOL keep;
        BOOL savedState;
        BOOL result;
        bool written;
        BOOL blockedAfter;
    };
    // The rows show which condition wins. Without a path Save succeeds, writes nothing and leaves
    // the block in place. A blocked file gives FALSE unless the call is forced, and a forced write
    // lifts the block. A saved state prevents writing even when forced.
    const Case cases[] = {
        {"no path yet", false, TRUE, FALSE, TRUE, FALSE, TRUE, false, TRUE},
        {"blocked", true, TRUE, FALSE, TRUE, FALSE, FALSE, false, TRUE},
        {"blocked but forced", true, TRUE, TRUE, TRUE, FALSE, TRUE, true, FALSE},
        {"option off", true, FALSE, FALSE, FALSE, FALSE, TRUE, false, FALSE},
        {"saved already", true, FALSE, TRUE, TRUE, TRUE, TRUE, false, FALSE},
        {"plain", true, FALSE, FALSE, TRUE, FALSE, TRUE, true, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removed before each case, so that a file found afterwards was written by this call.
        std::filesystem::remove(Host());
        m_document.path = c.hasPath ? SystemPath(Host()) : CString();
        m_document.blocked = c.blocked;
        m_document.keep = c.keep;
        m_document.savedState = c.savedState;
        EXPECT_EQ(CWorkLayoutFile::Save(m_document, m_records, c.force), c.result);
        EXPECT_EQ(std::filesystem::exists(Host()), c.written);
        EXPECT_EQ(m_document.blocked, c.blockedAfter);
    }
}

TEST_F(WorkLayoutFileTest, MissingFileGivesOnePlacementPerPage)
{
    m_document.pages = 3;
    // An entry left from before, which the default layout must clear.
    m_document.layout.m_layoutList1.Add(1);
    korvo::test::LogCapture log;
    CWorkLayoutFile::Load(m_document, m_records, FALSE);
    EXPECT_TRUE(IsDefault(m_document.layout, 3));
    EXPECT_EQ(log.Count(), 1);

    // A project file older than 309 keeps the layout it carried.
    m_document.layout.m_layoutList1.Add(5);
    // The first load emptied the list, so the one entry found afterwards is the one added just
    // above. The last argument alone makes the difference between keeping the layout and resetting
    // it.
    CWorkLayoutFile::Load(m_document, m_records, TRUE);
    EXPECT_EQ(m_document.layout.m_layoutList1.GetSize(), 1);
    // With no file there are no tool settings to read, so the records were not asked for any.
    EXPECT_EQ(m_records.loads, 0);
}

TEST_F(WorkLayoutFileTest, Version316HasNoDialogRectangle)
{
    korvo::test::WriteBytes(Host(), DefaultLayout("KWL316", 2, "x.KDF").Get());
    // Set apart from the stored 0x5157, so that the check below proves the marker was read from
    // the file.
    m_records.marker = 1;
    CWorkLayoutFile::Load(m_document, m_records, FALSE);
    // A file without the rectangle is complete for its version: its records are adopted, with a
    // null rectangle.
    EXPECT_EQ(m_records.adopted, 1);
    EXPECT_EQ(m_records.marker, 0x5157);
    EXPECT_EQ(m_records.rect.right, 300); // as it was
    EXPECT_EQ(m_document.layout.m_dataFilePath, "x.KDF");
}

TEST_F(WorkLayoutFileTest, UnusableFilesGiveTheDefaultLayout)
{
    m_document.layout.SetDefaults(2);
    ASSERT_TRUE(CWorkLayoutFile::Save(m_document, m_records, FALSE));
    const Bytes full = korvo::test::ReadBytes(Host());

    struct Case
    {
        std::string name;
        Bytes bytes;
        // A foreign, newer or cut file is logged with one line. A file that reads to its end but
        // contradicts itself gives the default layout without a log line.
        int logLines;
    };
    std::vector<Case> cases = {
        {"project magic", DefaultLayout("KPR317", 2, "").I32(0).I32(0).I32(0).I32(0).Get(), 1},
        {"newer version", DefaultLayout("KWL318", 2, "").I32(0).I32(0).I32(0).I32(0).Get(), 1},
        // Two placements, no list entries, but a layout value of 3.
        {"layout value off",
         [] {
             Bytes b = DefaultLayout("KWL316", 2, "").Get();
             return b;
         }(),
         0},
    };
    // Patch the layout value of the third case: it follows the two list objects.
    {
        // This refers to an element of the vector, so the patch must be done before the push_back
        // calls below, which can move the elements. The index depends on the order of the rows
        // above.
        Bytes& b = cases[2].bytes;
        // The layout value 2 followed by the three switches. Its lowest byte comes first, so
        // setting the first byte of the match to 3 turns the value into 3.
        const Bytes value = ArchiveBytes().I32(2).I32(1).I32(1).I32(1).Get();
        auto at = std::search(b.begin(), b.end(), value.begin(), value.end());
        ASSERT_NE(at, b.end());
        *at = 3;
    }
    Bytes tooManyWindows = full;
    {
        const Bytes count = ArchiveBytes().I32(1).I32(0).I32(0).Get(); // last switch, count, page 0
        auto at = std::search(tooManyWindows.begin(), tooManyWindows.end(), count.begin(), count.end());
        ASSERT_NE(at, tooManyWindows.end());
        // The match begins with the last switch, four bytes long, so offset 4 is the lowest byte
        // of the open window count. Nine is one more than the eight slots stored.
        at[4] = 9;
    }
    cases.push_back({"nine open windows", tooManyWindows, 0});
    // Each length from an empty file to one byte short, so the stream ends once inside each field,
    // header and dialog rectangle included.
    for (size_t cut = 0; cut < full.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut), Bytes(full.begin(), full.begin() + cut), 1});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        korvo::test::WriteBytes(Host(), c.bytes);
        // The files hold two pages, so a default layout of four can only come from the project's
        // own page count.
        m_document.pages = 4;
        m_document.layout.m_layoutList2.Add(1);
        // New for each case, so the counts below belong to a single load.
        FakeRecords records;
        korvo::test::LogCapture log;
        CWorkLayoutFile::Load(m_document, records, FALSE);
        EXPECT_TRUE(IsDefault(m_document.layout, 4));
        EXPECT_EQ(records.adopted, 0);
        // Discard is called once for each unusable file, even one cut inside its header, where no
        // tool settings were reached.
        EXPECT_EQ(records.discarded, 1);
        EXPECT_EQ(records.marker, 0x5157);
        EXPECT_EQ(log.Count(), c.logLines);
        // The current version is in force again after a failed load too, so the next save or load
        // does not work with the version of a refused file.
        EXPECT_EQ(GetLayoutFileVersion(), kLayoutFileVersion);
    }
}
