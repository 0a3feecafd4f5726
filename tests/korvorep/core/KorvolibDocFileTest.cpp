// The report document's file: the golden bytes of a new and of a filled document written on a
// fixed clock, a file of every format boundary from 099 to 323 read into its fields, the
// refused headers, the connection texts scrambled on bytes with the password kept out of the
// file, printer blocks read whole, damaged page counts, a refused file leaving the document
// as it was, the completion mark, and the window layout written back in place.
#include "korvorep/core/KorvolibDoc.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/MyDocException.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/PrinterServices.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/SQLHeadFoot.h"
#include "tests/korvorep/core/KrpFileBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ReportItems.h"
#include "tests/support/TestSupport.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/Clock.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/MemFile.h"
#include "platform/base/Path.h"
#include "platform/db/Credentials.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

using namespace korvo::test;

namespace
{
// A missing block gives no bytes. Otherwise the length is what GlobalSize reports, so the expected
// file carries the whole block and not just the structure in it.
Bytes BlockBytes(HGLOBAL block)
{
    Bytes bytes;
    if (!block)
        return bytes;
    bytes.resize(::GlobalSize(block));
    std::memcpy(bytes.data(), ::GlobalLock(block), bytes.size());
    ::GlobalUnlock(block);
    return bytes;
}

// Writes the document through an archive into memory and returns the bytes. The archive buffers
// its output, so it is closed before the file length is taken; without that the tail would be
// missing. The file position then stands at the end and has to go back to the start before
// reading.
Bytes Save(CKorvolibDoc& document)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.m_pDocument = &document;
        document.Serialize(ar);
        ar.Close();
    }
    const ULONGLONG length = file.GetLength();
    Bytes bytes(static_cast<std::size_t>(length));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Reads the bytes into the document as if they came from a file called name. An exception from
// Serialize passes through to the test, which relies on that for refused and damaged files; the
// name comes back in the refusal of a newer version.
void Load(CKorvolibDoc& document, const Bytes& bytes, const char* name = "test.krp")
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = &document;
    ar.m_strFileName = name;
    document.Serialize(ar);
}

// A document file of one version with a value in every field the version holds.
KrpDocument SampleFile(int version)
{
    // The values are the same for each version; what of them has to arrive in the document is
    // worked out per version in EveryFormatBoundaryReadsIntoTheFields. They mostly differ from the
    // defaults, so that a field passed over shows up.
    KrpDocument d;
    d.version = version;
    char header[8] = {};
    // Three digits with leading zeros, so version 99 becomes KRP099. With the terminating zero
    // that takes 7 of the 8 bytes.
    std::snprintf(header, sizeof header, "KRP%03d", version);
    d.header = header;
    d.unit = 2;
    // Negative on purpose: a reader that widened the stored value without its sign would show a
    // large positive number.
    d.main.left = -5;
    d.windowCount = 1;
    d.reports[0] = 0;
    d.scroll[0][0] = -3;
    d.scroll[0][1] = 40;
    d.zooms[0] = 2;
    d.systemDescription = "\\plant\\Demo.KSF";
    d.open = {0};
    d.fonts.push_back(KrpFont{});
    d.bitmaps = {"logo.bmp"};
    d.seed = 777;
    d.dataSource = "ArchivDSN";
    d.user = "reader";
    // The station switch is on and reading to the end is off, the pair that tells files before 322
    // from later ones: the older ones must come out with reading to the end on.
    d.settings.stationUsed = 1;
    d.settings.readToEnd = 0;
    d.settings.valueTable = "VALUES1";
    d.variables.push_back(KrpVariable{17, 300, "Pump1", 1, "Pump one"});
    KrpReport report;
    report.name = "Shift";
    KrpItem item;
    item.variable = "Pump1";
    item.group = 3;
    item.fixed = 1;
    report.items.push_back(item);
    report.paperW = 210;
    report.paperH = 297;
    report.resX = 300;
    report.resY = 300;
    report.header = 50;
    report.footer = 40;
    report.sql.push_back(KrpSql{"head", "UPDATE T SET A = 1", 0, -1});
    // 0 makes the report use its own settings below instead of the document's.
    report.useDocument = 0;
    report.own.valueTable = "OWNVALUES";
    report.own.stationUsed = 1;
    report.endExtension = 30;
    d.reportList.push_back(report);
    return d;
}

// Records the commands a read posts to the main window.
class RecordingLink : public ReportShellLink
{
public:
    BOOL IsCommandLineRun() const override { return commandLine; }
    const std::vector<WORD>& GetCommandLineReports() const override { return reports; }
    BOOL GetKeepLayout() const override { return FALSE; }
    BOOL IsClosingByProgram() const override { return FALSE; }
    // Nothing is carried out here; the commands are kept in the order of posting, which the test
    // compares.
    void PostFrameCommand(UINT id) override { posted.push_back(id); }
    int GetScreenPixelsPerInch(BOOL) const override { return 96; }
    CDC* GetBitmapMemoryDC() override { return nullptr; }
    CDC* GetSecondMemoryDC() override { return nullptr; }
    void CaptureWindowLayout(CKorvolibDoc&) override {}
    // Hands out a member by reference, so the link has to stay alive while a document uses its
    // variables.
    CReportVariables& GetVariables() override { return variables; }

    BOOL commandLine = FALSE;
    std::vector<WORD> reports{0};
    std::vector<UINT> posted;
    CReportVariables variables;
};

// Puts a fixed clock in place for each test, because the scramble seed of a written file comes
// from it and byte comparisons need the same seed each run. TearDown takes the clock out before
// the member it points to is destroyed.
class KorvolibDocFileTest : public testing::Test
{
protected:
    void SetUp() override { SetClock(&m_clock); }
    void TearDown() override { SetClock(nullptr); }

    ManualClock m_clock{1700000000000LL, 123456};
};
} // namespace

// The page, the resolution and the printer blocks depend on the printer of the machine, so they
// are taken from the new report and the application. The rest is written out as fixed
// expectations.
TEST_F(KorvolibDocFileTest, ANewDocumentIsWrittenByteForByte)
{
    CKorvolibDoc document;
    ASSERT_EQ(document.GetReportCount(), 1);
    COneReport& report = *document.GetReport(0);
    HGLOBAL appMode = nullptr;
    HGLOBAL appNames = nullptr;
    GetApplicationPrinter(appMode, appNames);

    KrpDocument expected;
    // An untouched layout is written with zero placements, so the builder's own starting values
    // are overwritten here, for the main window and for each window slot.
    expected.main = KrpPlacement{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (KrpPlacement& p : expected.windows)
        p = KrpPlacement{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The seed is the second clock value modulo 60376: 123456 - 2 * 60376 = 2704.
    expected.seed = static_cast<uint16_t>(123456 % 60376);
    KrpReport r;
    r.name = "REPORT";
    r.right = report.m_rectPage.right;
    r.bottom = report.m_rectPage.bottom;
    r.paperW = report.m_paperSize.cx;
    r.paperH = report.m_paperSize.cy;
    r.resX = report.m_printerResolution.cx;
    r.resY = report.m_printerResolution.cy;
    const Bytes mode = BlockBytes(report.m_hDevMode);
    const Bytes names = BlockBytes(report.m_hDevNames);
    r.devMode.assign(mode.begin(), mode.end());
    r.devNames.assign(names.begin(), names.end());
    expected.reportList.push_back(r);
    const Bytes appModeBytes = BlockBytes(appMode);
    const Bytes appNamesBytes = BlockBytes(appNames);
    expected.devMode.assign(appModeBytes.begin(), appModeBytes.end());
    expected.devNames.assign(appNamesBytes.begin(), appNamesBytes.end());

    EXPECT_EQ(Save(document), KrpFileBytes::Build(expected));
    // The printer of a new document: a printer's page, else the 100 mm square.
    if (report.HasPrinterSetup())
        EXPECT_EQ(report.m_printerResolution.cx, 300);
    else
        EXPECT_EQ(report.m_paperSize.cx, 100);
}

// Fills each table of the file at least once, compares the written bytes with a file built
// independently, then reads those bytes into a second document. The byte comparison fixes the
// format; the read-back shows that the reader agrees with the writer.
TEST_F(KorvolibDocFileTest, AFilledDocumentIsWrittenByteForByteAndReadBackWhole)
{
    CKorvolibDoc document;
    document.m_nUnit = 1;
    document.m_strSystemDescription = "\\plant\\Demo.KSF";
    document.m_strDataSource = "Archiv\xC3\xA9";
    document.m_strUser = "oper\xC3\xA1tor";
    document.m_archive.valueTable = "VALUES1";
    // Indexes into the report list. Report 1 is added further down, so it exists by the time the
    // document is saved.
    document.m_openReports = {1, 0};
    document.m_layout.windowCount = 1;
    document.m_layout.placements[0] = WINDOWPLACEMENT{44, 0, 1, {-1, -1}, {-1, -1}, {10, 20, 610, 420}};
    document.m_layout.reports[0] = 1;
    document.m_layout.zooms[0] = 2;
    COneReport* first = document.GetReport(0);
    first->m_strName = "Shift";
    first->m_nHeaderHeight = 50;
    first->m_useDocumentSettings = 0;
    first->m_settings.valueTable = "OWNVALUES";
    first->m_wEndExtension = 30;
    // The report's list takes the raw pointer and the test does not delete it. The item below is
    // released from its unique_ptr for the same reason, as it would otherwise be deleted twice.
    auto* sql = new CSQLHeadFoot;
    sql->m_strName = "head";
    sql->m_strStatement = "DELETE FROM T";
    sql->m_nHeadOrder = 0;
    first->m_sqlHeadFoot.push_back(sql);
    auto item = MakeItem(2007, 20, 100, 120, 130, 4);
    item->m_strVarName = "Pump1";
    // A height of 0 in the item stands as 1 in the font table expected below.
    item->m_logFont.lfHeight = 0;
    std::strcpy(item->m_logFont.lfFaceName, "Arial");
    item->m_bitmapName = "logo.bmp";
    first->m_items.push_back(item.release());
    auto* second = new COneReport;
    second->m_strName = "Day";
    second->m_rectPage = RECT{0, 0, 500, 800};
    document.m_reports.push_back(second);
    std::vector<std::unique_ptr<CPMaker>> stored;
    stored.push_back(std::make_unique<CPMaker>());
    stored.back()->m_strName = "Pump1";
    stored.back()->m_archiveId = 17;
    stored.back()->m_validityPeriod = 300;
    stored.back()->m_valueKind = 1;
    stored.back()->m_strDescription = "Pump one";
    // The stored variables belong to the shared report variables and not to the document, so they
    // have to be handed over before Save for the file to contain them.
    GetReportVariables().TakeStored(std::move(stored));
    HGLOBAL appMode = nullptr;
    HGLOBAL appNames = nullptr;
    GetApplicationPrinter(appMode, appNames);

    const Bytes written = Save(document);

    KrpDocument expected;
    expected.unit = 1;
    expected.main = KrpPlacement{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (KrpPlacement& p : expected.windows)
        p = KrpPlacement{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The same eleven numbers as in the WINDOWPLACEMENT above, laid out flat: length, flags, show
    // command, the two points, then the normal rectangle.
    expected.windows[0] = KrpPlacement{44, 0, 1, -1, -1, -1, -1, 10, 20, 610, 420};
    expected.windowCount = 1;
    expected.reports[0] = 1;
    expected.zooms[0] = 2;
    expected.systemDescription = "\\plant\\Demo.KSF";
    expected.open = {1, 0};
    KrpFont font;
    font.height = 1;
    font.weight = 0;
    std::memset(font.bytes, 0, sizeof font.bytes);
    expected.fonts.push_back(font);
    expected.bitmaps = {"logo.bmp"};
    expected.seed = static_cast<uint16_t>(123456 % 60376);
    expected.dataSource = "Archiv\xC3\xA9";
    expected.user = "oper\xC3\xA1tor";
    expected.settings.valueTable = "VALUES1";
    expected.variables.push_back(KrpVariable{17, 300, "Pump1", 1, "Pump one"});
    KrpReport r1;
    r1.name = "Shift";
    r1.right = first->m_rectPage.right;
    r1.bottom = first->m_rectPage.bottom;
    r1.paperW = first->m_paperSize.cx;
    r1.paperH = first->m_paperSize.cy;
    r1.resX = first->m_printerResolution.cx;
    r1.resY = first->m_printerResolution.cy;
    r1.header = 50;
    const Bytes mode = BlockBytes(first->m_hDevMode);
    const Bytes names = BlockBytes(first->m_hDevNames);
    r1.devMode.assign(mode.begin(), mode.end());
    r1.devNames.assign(names.begin(), names.end());
    KrpItem i1;
    i1.className = "CTestReportItem";
    i1.variable = "Pump1";
    i1.group = 4;
    i1.top = 100;
    i1.left = 20;
    i1.bottom = 130;
    i1.right = 120;
    // Font and bitmap are written as positions in the document's tables. The item uses the one
    // font and the one bitmap there, so both are 0.
    i1.font = 0;
    i1.bitmap = 0;
    i1.bitmapName = "logo.bmp";
    r1.items.push_back(i1);
    // The statement was given a head order only, so the foot order goes out as -1.
    r1.sql.push_back(KrpSql{"head", "DELETE FROM T", 0, -1});
    r1.useDocument = 0;
    // Spelled out in full because a report's own settings start out zero and empty here, with
    // nothing but the value table set.
    r1.own = KrpSettings{0, 0, 0, "OWNVALUES", "", "", 0, 0, 0, 0, 0, "", 0, {"", "", "", "", ""}, 0};
    r1.endExtension = 30;
    KrpReport r2;
    r2.name = "Day";
    r2.right = 500;
    r2.bottom = 800;
    // The second report was made directly and never got a printer, so its paper size and
    // resolution are 0 and it has no printer blocks.
    r2.paperW = r2.paperH = r2.resX = r2.resY = 0;
    expected.reportList = {r1, r2};
    const Bytes appModeBytes = BlockBytes(appMode);
    const Bytes appNamesBytes = BlockBytes(appNames);
    expected.devMode.assign(appModeBytes.begin(), appModeBytes.end());
    expected.devNames.assign(appNamesBytes.begin(), appNamesBytes.end());
    EXPECT_EQ(written, KrpFileBytes::Build(expected));

    // Read back into another document: the same reports, items, tables, settings and layout.
    GetReportVariables().Clear();
    // The shared variables were cleared just before, so those found after the load can only come
    // from the file.
    CKorvolibDoc read;
    Load(read, written);
    ASSERT_EQ(read.GetReportCount(), 2);
    EXPECT_EQ(read.m_nUnit, 1);
    EXPECT_EQ(read.m_strSystemDescription, "\\plant\\Demo.KSF");
    EXPECT_EQ(read.m_strDataSource, "Archiv\xC3\xA9");
    EXPECT_EQ(read.m_strUser, "oper\xC3\xA1tor");
    EXPECT_EQ(read.m_archive.valueTable, "VALUES1");
    EXPECT_EQ(read.m_layout.windowCount, 1u);
    EXPECT_EQ(read.m_layout.placements[0].rcNormalPosition.right, 610);
    EXPECT_EQ(read.m_layout.zooms[0], 2u);
    const COneReport& shift = *read.GetReport(0);
    EXPECT_EQ(shift.m_strName, "Shift");
    EXPECT_EQ(shift.m_nHeaderHeight, 50);
    EXPECT_EQ(shift.m_useDocumentSettings, 0);
    EXPECT_EQ(shift.m_settings.valueTable, "OWNVALUES");
    EXPECT_EQ(shift.m_wEndExtension, 30);
    ASSERT_EQ(shift.m_sqlHeadFoot.size(), 1u);
    EXPECT_EQ(shift.m_sqlHeadFoot[0]->m_strStatement, "DELETE FROM T");
    ASSERT_EQ(shift.m_items.size(), 1u);
    // The file names the class of each item. The cast shows that the reader created that class and
    // not the plain base.
    auto* readItem = dynamic_cast<CTestReportItem*>(shift.m_items[0]);
    ASSERT_NE(readItem, nullptr);
    EXPECT_EQ(readItem->m_strVarName, "Pump1");
    EXPECT_EQ(readItem->m_wGroup, 4);
    EXPECT_EQ(readItem->GetRect()->left, 20);
    EXPECT_EQ(readItem->GetRect()->bottom, 130);
    EXPECT_STREQ(readItem->m_logFont.lfFaceName, "Arial");
    EXPECT_EQ(readItem->m_bitmapName, "logo.bmp");
    EXPECT_EQ(read.GetReport(1)->m_strName, "Day");
    ASSERT_EQ(GetReportVariables().GetStored().size(), 1u);
    const CPMaker& variable = *GetReportVariables().GetStored()[0];
    EXPECT_EQ(variable.m_strName, "Pump1");
    EXPECT_EQ(variable.m_archiveId, 17);
    EXPECT_EQ(variable.m_validityPeriod, 300);
    EXPECT_EQ(variable.m_valueKind, 1);
    EXPECT_EQ(variable.m_strDescription, "Pump one");
    EXPECT_EQ(read.m_nFileVersion, 323);
    EXPECT_EQ(read.m_nNewDocument, 0);
}

// Most versions stand in pairs, the last one without a change and the first one with it, so a
// limit that is off by one fails on exactly one of them. A field that a version lacks must come
// out with its default.
TEST_F(KorvolibDocFileTest, EveryFormatBoundaryReadsIntoTheFields)
{
    const int versions[] = {99,  100, 206, 207, 220, 221, 222, 231, 232, 249, 250, 264, 265, 266,
                            305, 306, 312, 313, 314, 315, 316, 317, 318, 319, 320, 321, 322, 323};
    for (int version : versions)
    {
        SCOPED_TRACE(version);
        // The stored variables outlive the document of each round. Without clearing, a version
        // below 266 could show those of an earlier round where none are expected.
        GetReportVariables().Clear();
        CKorvolibDoc document;
        Load(document, KrpFileBytes::Build(SampleFile(version)));
        // Version 99 is read as 100, so the limits below compare against the raised number.
        const int effective = version < 100 ? 100 : version;
        EXPECT_EQ(document.m_nFileVersion, effective);
        EXPECT_EQ(document.m_nUnit, 2);
        EXPECT_EQ(document.m_layout.mainPlacement.rcNormalPosition.left, -5) << "widened with sign";
        EXPECT_EQ(document.m_layout.scroll[0].x, -3);
        EXPECT_EQ(document.m_strSystemDescription, effective >= 232 ? "\\plant\\Demo.KSF" : "");
        ASSERT_EQ(document.GetReportCount(), 1);
        const COneReport& report = *document.GetReport(0);
        EXPECT_EQ(report.m_strName, "Shift");
        EXPECT_EQ(report.m_nHeaderHeight, 50);
        ASSERT_EQ(report.m_items.size(), 1u);
        const CKisRect& item = *report.m_items[0];
        EXPECT_EQ(item.m_strVarName, "Pump1");
        EXPECT_EQ(item.m_wGroup, 3);
        EXPECT_EQ(CRect(*item.GetRect()), CRect(20, 10, 40, 30));
        EXPECT_EQ(item.m_bFixed, effective >= 222 ? 1 : 0);
        EXPECT_EQ(report.m_wEndExtension, effective >= 320 ? 30 : 0);
        EXPECT_EQ(report.m_sqlHeadFoot.size(), effective >= 313 ? 1u : 0u);
        // Before 313 a report has no settings of its own in the file and therefore uses the
        // document's.
        EXPECT_EQ(report.m_useDocumentSettings, effective >= 313 ? 0 : 1);
        const bool connection = effective >= 266;
        EXPECT_EQ(document.m_strDataSource, connection ? "ArchivDSN" : "");
        EXPECT_EQ(document.m_archive.valueTable, connection ? "VALUES1" : "ARCHIVE");
        // Before 322 the station table switch brings reading to the end with it.
        EXPECT_EQ(document.m_archive.readToEnd, connection && effective < 322 ? 1 : 0);
        if (effective >= 313)
        {
            EXPECT_EQ(report.m_settings.valueTable, "OWNVALUES");
            EXPECT_EQ(report.m_settings.readToEnd, effective < 322 ? 1 : 0);
        }
        const auto& stored = GetReportVariables().GetStored();
        ASSERT_EQ(stored.size(), connection ? 1u : 0u);
        if (connection)
        {
            EXPECT_EQ(stored[0]->m_validityPeriod, 300);
            // The sample stores 1, but files before 315 have no place for the value kind, and the
            // variable then gets 2.
            EXPECT_EQ(stored[0]->m_valueKind, effective >= 315 ? 1 : 2);
            EXPECT_EQ(stored[0]->m_strDescription, effective >= 318 ? "Pump one" : "");
        }
    }
}

TEST_F(KorvolibDocFileTest, NewerAndForeignHeadersAreRefusedAndLeaveTheDocumentAsItWas)
{
    CKorvolibDoc document;
    document.GetReport(0)->m_strName = "Kept";
    const struct
    {
        const char* header;
        const char* refusal; // "newer", "badIndex" or "" (read)
    } cases[] = {
        {"KRP324", "newer"}, {"KRP999", "newer"}, {"KRQ323", "badIndex"}, {"KRP", ""}, {"KRPabc", ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.header);
        // A header without a number reads as version 100.
        KrpDocument file = SampleFile(*c.refusal ? 323 : 100);
        file.header = c.header;
        const Bytes bytes = KrpFileBytes::Build(file);
        if (!*c.refusal)
        {
            // A separate document, since a successful read would replace the report whose name
            // shows that refusals change nothing.
            CKorvolibDoc other;
            Load(other, bytes);
            EXPECT_EQ(other.m_nFileVersion, 100);
            continue;
        }
        try
        {
            Load(document, bytes, "\\plant\\New.krp");
            ADD_FAILURE() << "read";
        }
        catch (const korvorep::CMyDocException& refusal)
        {
            // Each handler first checks that its kind of refusal was the expected one, so a wrong
            // exception type fails here instead of passing unnoticed.
            EXPECT_STREQ(c.refusal, "newer");
            EXPECT_EQ(refusal.m_strFileName, "\\plant\\New.krp");
            char text[16] = {};
            EXPECT_TRUE(refusal.GetErrorMessage(text, sizeof text));
            // The message is longer than the buffer: it is cut to 15 characters and the last of
            // the 16 bytes holds the terminating zero.
            EXPECT_EQ(std::strlen(text), sizeof text - 1);
        }
        catch (const CArchiveException& error)
        {
            EXPECT_STREQ(c.refusal, "badIndex");
            EXPECT_EQ(error.m_cause, CArchiveException::badIndex);
        }
        EXPECT_EQ(document.GetReport(0)->m_strName, "Kept");
    }
}

TEST_F(KorvolibDocFileTest, DamagedFilesLeaveNothingHalfRead)
{
    // A complete current file. One case cuts it by 3 bytes at the end, so the reader has taken in
    // the reports before it fails. That shows whether fields reach the document before the read
    // has succeeded.
    const Bytes whole = KrpFileBytes::Build(SampleFile(323));
    struct Case
    {
        const char* what;
        Bytes bytes;
        int cause;
    };
    KrpDocument noPages = SampleFile(323);
    noPages.reportList[0].pages = 0;
    // A report needs at least one page and may not have more pages than its page is high, so 0 and
    // 1001 are refused as a generic archive error.
    KrpDocument tooManyPages = SampleFile(323);
    tooManyPages.reportList[0].pages = 1001;
    const Case cases[] = {
        {"cut short", Bytes(whole.begin(), whole.end() - 3), CArchiveException::endOfFile},
        {"no page", KrpFileBytes::Build(noPages), CArchiveException::generic},
        {"more pages than the page is high", KrpFileBytes::Build(tooManyPages), CArchiveException::generic},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CKorvolibDoc document;
        document.GetReport(0)->m_strName = "Kept";
        document.m_strSystemDescription = "\\old.KSF";
        try
        {
            Load(document, c.bytes);
            ADD_FAILURE() << "read";
        }
        catch (const CArchiveException& error)
        {
            EXPECT_EQ(error.m_cause, c.cause);
        }
        ASSERT_EQ(document.GetReportCount(), 1);
        EXPECT_EQ(document.GetReport(0)->m_strName, "Kept");
        EXPECT_EQ(document.m_strSystemDescription, "\\old.KSF");
    }
}

TEST_F(KorvolibDocFileTest, ConnectionTextsAreScrambledOnBytesAndThePasswordGoesToTheCredentials)
{
    KrpDocument file = SampleFile(323);
    file.dataSource = "Arch\xC3\xBCv";
    file.user = "";
    // The literal is split because the c of the next part is a hex digit and would otherwise be
    // taken into the escape before it.
    file.password = "s\xC3\xA9"
                    "cret";
    // The largest seed that the modulo 60376 can give, so the scrambling is tried at the end of
    // its range.
    file.seed = 60375;
    const Bytes bytes = KrpFileBytes::Build(file);
    // In the file the texts are not in clear.
    const std::string all(bytes.begin(), bytes.end());
    EXPECT_EQ(all.find("Arch\xC3\xBCv"), std::string::npos);
    EXPECT_EQ(all.find("s\xC3\xA9"
                       "cret"),
              std::string::npos);

    CKorvolibDoc document;
    Load(document, bytes);
    EXPECT_EQ(document.m_strDataSource, "Arch\xC3\xBCv");
    EXPECT_EQ(document.m_strUser, "");
    EXPECT_EQ(document.GetArchivePassword(), "s\xC3\xA9"
                                             "cret");
    CString stored;
    // The password is filed under the data source together with the user, and an empty user is a
    // valid part of that key.
    EXPECT_EQ(CCredentialsFile().Get("Arch\xC3\xBCv", "", stored), CredentialsStatus::ok);
    EXPECT_EQ(stored, "s\xC3\xA9"
                      "cret");
    // Written again, the password field is empty.
    const Bytes again = Save(document);
    CKorvolibDoc check;
    Load(check, again);
    EXPECT_EQ(check.m_strDataSource, "Arch\xC3\xBCv");
    const std::string text(again.begin(), again.end());
    EXPECT_EQ(text.find("s\xC3\xA9"
                        "cret"),
              std::string::npos);
}

TEST_F(KorvolibDocFileTest, PrinterBlocksAreReadWholeAndLargeOnesPassedOver)
{
    KrpDocument file = SampleFile(323);
    KrpReport& report = file.reportList[0];
    // Beyond 64 KiB: passed over whole, so the rest of the report is read where it lies.
    report.devMode.assign(70000, 0xAB);
    report.devNames.assign(10, 0xCD);
    CKorvolibDoc document;
    Load(document, KrpFileBytes::Build(file));
    EXPECT_FALSE(document.GetReport(0)->HasPrinterSetup());
    // The end extension lies behind the blocks in the file, so the value 30 shows that the reader
    // skipped exactly their length.
    EXPECT_EQ(document.GetReport(0)->m_wEndExtension, 30);

    // One size 0: no blocks follow.
    report.devMode.clear();
    Load(document, KrpFileBytes::Build(file));
    EXPECT_FALSE(document.GetReport(0)->HasPrinterSetup());
    EXPECT_EQ(document.GetReport(0)->m_wEndExtension, 30);

    // SetDevMode returns the number of bytes it took: 0 for 70000 bytes, with no block kept, and
    // 136 for the first 136 bytes of the same buffer.
    COneReport direct;
    const std::vector<BYTE> big(70000, 1);
    EXPECT_EQ(direct.SetDevMode(big.data(), static_cast<UINT>(big.size())), 0u);
    EXPECT_EQ(direct.m_hDevMode, nullptr);
    EXPECT_EQ(direct.SetDevMode(big.data(), 136), 136u);
}

TEST_F(KorvolibDocFileTest, TheCompletionMarkReplacesTheReportCount)
{
    CKorvolibDoc document;
    // With a second report the real count is 2, which cannot be confused with the mark expected in
    // its place.
    document.m_reports.push_back(new COneReport);
    const Bytes bytes = Save(document);
    // Header, layout block, empty path, the names object (class record 17 bytes, count, two
    // names) and the options object (class record 15 bytes, count, two words).
    std::size_t at = 7 + CKorvolibDoc::kLayoutBlockSize + 1;
    // The names object takes 28 bytes: 18 for its class record, 2 for the count, 7 for REPORT with
    // its length byte, and 1 for the empty name of the second report.
    at += 2 + 2 + 2 + 12 + 2 + (1 + 6) + (1 + 0);
    // The options object takes 22 bytes: 16 for its class record, 2 for the count and one word for
    // each of the two reports.
    at += 2 + 2 + 2 + 10 + 2 + 2 + 2;
    ASSERT_LT(at + 4, bytes.size());
    // Four bytes put together from the lowest up. The assertion before it keeps the index inside
    // the file.
    EXPECT_EQ(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24, 1024);
}

TEST_F(KorvolibDocFileTest, TheWindowLayoutIsWrittenBackInPlaceIntoCurrentFilesOnly)
{
    const std::string folder = NewTestFolder();
    const std::string path = folder + "/layout.krp";
    KrpDocument file = SampleFile(323);
    const Bytes original = KrpFileBytes::Build(file);
    WriteBytes(path, original);
    ::chmod(path.c_str(), 0640);

    CKorvolibDoc document;
    ASSERT_TRUE(document.OnOpenDocument(SystemPath(path)));
    // SaveWindowLayout writes to the document's path. FALSE keeps the test file out of the recent
    // file list.
    document.SetPathName(SystemPath(path), FALSE);
    // Changes values inside the layout block, among them the unit, which was 2 in the file, so
    // that the rewritten block must differ.
    document.m_layout.windowCount = 0;
    document.m_layout.mainPlacement.rcNormalPosition = RECT{1, 2, 3, 4};
    document.m_nUnit = 1;
    ASSERT_TRUE(document.SaveWindowLayout());
    const Bytes rewritten = ReadBytes(path);
    // Nothing behind the block may move, so the file has to keep its exact size.
    ASSERT_EQ(rewritten.size(), original.size());
    // Only the layout block changed; everything after it is as it was.
    EXPECT_TRUE(std::equal(original.begin() + 7 + CKorvolibDoc::kLayoutBlockSize, original.end(),
                           rewritten.begin() + 7 + CKorvolibDoc::kLayoutBlockSize));
    // The header takes bytes 0 to 6; the unit starts right behind it.
    EXPECT_EQ(rewritten[7], 1);
    EXPECT_NE(std::vector<BYTE>(original.begin(), original.begin() + 555),
              std::vector<BYTE>(rewritten.begin(), rewritten.begin() + 555));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the copy renamed over the file keeps its mode";

    // An older file, a restructured document: left alone.
    const std::string oldPath = folder + "/old.krp";
    // One version below the current one. Such a file must be refused for the layout and stay the
    // same byte for byte.
    const Bytes old = KrpFileBytes::Build(SampleFile(322));
    WriteBytes(oldPath, old);
    CKorvolibDoc older;
    ASSERT_TRUE(older.OnOpenDocument(SystemPath(oldPath)));
    older.SetPathName(SystemPath(oldPath), FALSE);
    EXPECT_FALSE(older.SaveWindowLayout());
    EXPECT_EQ(ReadBytes(oldPath), old);
    // Once the structure has changed, the file no longer describes the same reports as the
    // document, and the layout is not written into it.
    document.m_nStructureChanged = 1;
    EXPECT_FALSE(document.SaveWindowLayout());
}

TEST_F(KorvolibDocFileTest, ADesignRectangleBeyond16BitsIsHeldAtTheEdgeWithALogLine)
{
    LogCapture log;
    KrpDocument file = SampleFile(300);
    // The file can hold wider coordinates than the design rectangle, so the limit applies on
    // reading: 70000 becomes 32767 and -40000 becomes -32768.
    file.reportList[0].items[0].right = 70000;
    file.reportList[0].items[0].left = -40000;
    CKorvolibDoc document;
    Load(document, KrpFileBytes::Build(file));
    const CKisRect& item = *document.GetReport(0)->m_items[0];
    EXPECT_EQ(item.GetDesignRect()->right, 32767);
    EXPECT_EQ(item.GetDesignRect()->left, -32768);
    EXPECT_NE(log.Text().find("beyond 16 bits"), std::string::npos);
}

TEST_F(KorvolibDocFileTest, AReadAsksTheMainWindowForItsNextSteps)
{
    const struct
    {
        int version;
        BOOL commandLine;
        std::vector<UINT> posted;
    } cases[] = {
        {323, FALSE, {ID_REP_READ_SYSTEM_DESCRIPTION, ID_REP_APPLY_LAYOUT}},
        // An older file offers to be saved in the current version.
        {300, FALSE, {ID_REP_READ_SYSTEM_DESCRIPTION, ID_REP_APPLY_LAYOUT, ID_REP_OFFER_SAVE_CONVERTED}},
        // A command-line run goes on to its reports, older file or not, and asks nothing.
        {323, TRUE, {ID_REP_OPEN_LISTED_REPORTS}},
        {300, TRUE, {ID_REP_OPEN_LISTED_REPORTS}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        RecordingLink link;
        link.commandLine = c.commandLine;
        // The optional allows the link to be taken out ahead of the end of the scope. It is
        // declared after the link, so the link is also still alive if the scope is left early.
        std::optional<CSeam<ReportShellLink>::CScoped> installedLink(std::in_place, &link);
        CKorvolibDoc document;
        // Set beforehand, so that the 0 checked at the end shows that reading itself clears the
        // mark.
        document.m_nLayoutModified = 1;
        Load(document, KrpFileBytes::Build(SampleFile(c.version)));
        installedLink.reset();
        // The order counts as well: the system description is asked for before the layout, and the
        // offer to save comes last.
        EXPECT_EQ(link.posted, c.posted);
        EXPECT_EQ(document.m_nLayoutModified, 0);
    }
}
