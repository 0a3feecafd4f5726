// The main window installs the day archive file as the run cycle's recorder while it lives; a
// recorder installed before it (a test's) stays.
#include "korvo/app/MainFrame.h"

#include "korvo/archive/ArchiveDayFileRecorder.h"
#include "korvo/archive/DayFileRecorder.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/FreshInstallation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

namespace
{
// The two halves ask different questions: the first compares exact dynamic types, the second the
// address of the installed object. Constructing and destroying the frame is all that drives the
// seam; no window is created and no run is started.
TEST(MainFrameDayFileTest, TheFrameInstallsTheDayFileWhileItLives)
{
    korvo::test::StartFromFreshInstallation();
    std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    korvo::test::LoadEnglishLanguageLibrary();
    CWinApp app("DayFileTest");
    {
        auto frame = std::make_unique<CMainFrame>();
        // typeid on the dereferenced pointer gives the exact dynamic type, so a class derived from
        // CArchiveDayFileRecorder would not pass here.
        EXPECT_EQ(typeid(*CSeam<DayFileRecorder>::Get()), typeid(CArchiveDayFileRecorder));
    }
    // With the frame gone, Get() must still yield an object, now of the plain base class; a null
    // pointer would make typeid throw.
    EXPECT_EQ(typeid(*CSeam<DayFileRecorder>::Get()), typeid(DayFileRecorder));

    struct Fake : DayFileRecorder
    {
    } fake;
    {
        // The scope of the fake encloses that of the frame, so the frame is both made and
        // destroyed while the fake is installed.
        CSeam<DayFileRecorder>::CScoped installedFake(&fake);
        {
            auto frame = std::make_unique<CMainFrame>();
            EXPECT_EQ(CSeam<DayFileRecorder>::Get(), &fake);
        }
        // Checked again after the frame's end: its destructor must not take out a recorder that it
        // did not install.
        EXPECT_EQ(CSeam<DayFileRecorder>::Get(), &fake);
    }
    SetMessageBoxHook({});
}
} // namespace

#include "korvo/app/RunServices.h"
#include "korvo/events/AlarmServices.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/RunCycleState.h"

#include "tests/support/TestSupport.h"

namespace
{
// A log-in and an acknowledgement reach the day archive file being written.
TEST(MainFrameDayFileTest, LogInAndAcknowledgementAreRecorded)
{
    // The run is set up by hand on the day file itself: start, lists, shift, then the file. Both
    // events go through the service seams, and the bytes they add to the file are compared whole.
    korvo::test::StartFromFreshInstallation();
    std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    korvo::test::LoadEnglishLanguageLibrary();
    CWinApp app("DayFileTest");
    auto frame = std::make_unique<CMainFrame>();
    auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(CSeam<DayFileRecorder>::Get());
    ASSERT_NE(recorder, nullptr);
    CDayFile& dayFile = recorder->GetDayFile();

    CErrorMessage definition;
    // The complement is computed as an int, so the cast brings it back to a BYTE; the other flags
    // keep their values.
    definition.m_flags &= static_cast<BYTE>(~CErrorMessage::kFlagTextFromVariable);
    const std::string host = korvo::test::NewTestFolder();
    const LONGLONG base = 1706709600;
    // The cycle time lies 10 after the shift's start, and this 10 is expected again in the records
    // below.
    SetCurrentCycleTime(static_cast<LONG>(base + 10));
    DayFileRunOptions options;
    options.dayFile = TRUE;
    dayFile.StartRun(options, ArchiveRecordOptions(), nullptr, nullptr);
    dayFile.BuildArchiveLists({}, {&definition}, 0);
    dayFile.SetShift(SystemPath(host + "/20240131.2"), base, base + 3600, base + 3600);
    ASSERT_TRUE(dayFile.StartDayFile(TRUE));
    // The size after the start marks where the events' bytes begin. What the start writes must be
    // in the file by now, or the later flush would add it to the tail.
    const std::size_t before = std::filesystem::file_size(host + "/20240131.2");

    frame->m_accessLevel = 4;
    CSeam<RunServices>::Get()->RecordLogin(*frame, 4);
    CSeam<AlarmServices>::Get()->RecordEventComment(definition, base, 0, "");
    // The file is read back from disk while the run is still on, so the records have to be written
    // out first.
    dayFile.FlushDayFile();
    const auto bytes = korvo::test::ReadBytes(host + "/20240131.2");
    const std::vector<unsigned char> tail(bytes.begin() + static_cast<long>(before), bytes.end());
    // Two records of four bytes. Each begins with 10, 0, the cycle time less the shift's start,
    // low byte first; the second does so although its call was given base. The fourth byte of the
    // first is the access level 4.
    EXPECT_EQ(tail, (std::vector<unsigned char>{10, 0, 0xA0, 4, 10, 0, 0x28, 0}));
    dayFile.StopRun();
    // The frame was declared before the definition and would otherwise outlive it, while the day
    // file's lists were given its address. The run is stopped first, as dayFile was reached
    // through the frame's recorder.
    frame.reset();
    SetMessageBoxHook({});
}
} // namespace

#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"

#include <algorithm>

namespace
{
// The shift start's data-file event names the run document's data file.
TEST(MainFrameDayFileTest, TheShiftStartNamesTheDocumentsDataFile)
{
    // Here the recorder builds the lists from a run context, unlike the test above, which fills
    // the day file directly. No call hands the document to the frame or the recorder; it only
    // exists before the frame is made.
    korvo::test::StartFromFreshInstallation();
    std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    korvo::test::LoadEnglishLanguageLibrary();
    CWinApp app("DayFileTest");
    CKorvolibDoc document;
    document.SetDefaults();
    document.Content().m_dataFilePath = "\\plant\\Line 2.KDF";
    auto frame = std::make_unique<CMainFrame>();
    auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(CSeam<DayFileRecorder>::Get());
    ASSERT_NE(recorder, nullptr);

    const std::string host = korvo::test::NewTestFolder();
    const LONGLONG base = 1706709600;
    SetCurrentCycleTime(static_cast<LONG>(base + 10));
    DayFileRunContext context;
    context.dayFile = TRUE;
    recorder->BuildArchiveLists(context);
    recorder->GetDayFile().SetShift(SystemPath(host + "/20240131.2"), base, base + 3600, base + 3600);
    ASSERT_TRUE(recorder->GetDayFile().StartDayFile(TRUE));
    const auto bytes = korvo::test::ReadBytes(host + "/20240131.2");
    // The 0xD0 record: argument 0, the length with the zero, the path and its zero.
    const std::string path = "\\plant\\Line 2.KDF";
    // The path has 17 characters, so the length byte is 18 and the whole pattern 22 bytes long.
    std::vector<unsigned char> record = {0, 0, static_cast<unsigned char>(path.size() + 1), 0};
    record.insert(record.end(), path.begin(), path.end());
    record.push_back(0);
    // Only the presence of the record is asked, because other bytes of the file's start surround
    // it.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), record.begin(), record.end()), bytes.end());
    recorder->CloseDayFile(0);
    frame.reset();
    SetMessageBoxHook({});
}
} // namespace

#include "korvo/screens/OnePage.h"
#include "korvo/screens/RecipeRecords.h"

#include <cstring>

namespace
{
// A text as an MFC archive stores a short string: one length byte, then the characters without a
// closing zero. "Overview" becomes 8 and its eight letters. The single byte serves only texts
// shorter than 255.
std::vector<unsigned char> ArchiveText(const std::string& text)
{
    std::vector<unsigned char> bytes = {static_cast<unsigned char>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Offset of the first occurrence, or -1 when there is none. The result is signed so that offsets
// can be compared and subtracted, and a missing pattern sorts before every real offset.
std::ptrdiff_t Find(const std::vector<unsigned char>& bytes, const std::vector<unsigned char>& pattern)
{
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    return at == bytes.end() ? -1 : at - bytes.begin();
}

// What the option sheet and the recipe lists set reaches the shift start: the page list behind
// the block (its end offset still leads to the records after it), the current recipe when the
// projects are chosen through the recipe lists, and the full image in the next pass.
TEST(MainFrameDayFileTest, TheShiftStartFollowsTheProgramsSettings)
{
    struct Case
    {
        const char* name;
        LONG pageListOption;
        LONG projectSource;
        int variantIndex;
        BOOL fullImage;
    };
    // Only the third row meets both conditions for the recipe, source 0 and an index of at least
    // 0; the two rows after it each break one of them.
    const Case cases[] = {
        {"defaults", 0, 1, -1, TRUE},
        {"page list", 1, 1, -1, TRUE},
        {"recipe through the lists", 0, 0, 1, TRUE},
        {"recipe, but projects through the file dialogs", 0, 1, 1, TRUE},
        {"lists without a current variant", 0, 0, -1, TRUE},
        {"no full image", 0, 1, -1, FALSE},
    };
    // Each row gets its own installation, application, document and frame, so no setting carries
    // over from the row before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        korvo::test::StartFromFreshInstallation();
        std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
        korvo::test::LoadEnglishLanguageLibrary();
        CWinApp app("DayFileTest");
        CKorvolibDoc document;
        document.SetDefaults();
        document.Content().m_dataFilePath = "\\plant\\Line 2.KDF";
        auto* page = new COnePage;
        page->m_strName = "Overview";
        document.Content().m_pages.Add(page);
        auto frame = std::make_unique<CMainFrame>();
        frame->m_dayArchiveOption = c.pageListOption;
        frame->m_projectSource = c.projectSource;
        auto* recipe = new COneMainGr;
        recipe->m_strName = "Tank fill";
        recipe->AddVariant(new COneSecGr("Gentle", "\\data\\gentle.KDF"));
        recipe->AddVariant(new COneSecGr("Standard", "\\data\\standard.KDF"));
        frame->m_recipes.Add(recipe);
        // The index counts from 0: 1 selects "Standard", the second variant, so a recorder that
        // simply took the first would fail. -1 means no current variant.
        frame->SetVariantIndex(c.variantIndex);
        auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(CSeam<DayFileRecorder>::Get());
        ASSERT_NE(recorder, nullptr);

        const std::string host = korvo::test::NewTestFolder();
        const LONGLONG base = 1706709600;
        SetCurrentCycleTime(static_cast<LONG>(base + 10));
        DayFileRunContext context;
        context.dayFile = TRUE;
        context.fullImageAfterHeader = c.fullImage;
        recorder->BuildArchiveLists(context);
        recorder->GetDayFile().SetShift(SystemPath(host + "/20240131.2"), base, base + 3600, base + 3600);
        ASSERT_TRUE(recorder->GetDayFile().StartDayFile(TRUE));
        BOOL fullRecord = FALSE;
        BOOL reRecordEvents = FALSE;
        // The request for the full image is not in the file's bytes; it is collected from the
        // recorder after the file has started.
        recorder->TakeFileStartRequests(fullRecord, reRecordEvents);
        EXPECT_EQ(fullRecord, c.fullImage);
        const auto bytes = korvo::test::ReadBytes(host + "/20240131.2");

        const std::string path = "\\plant\\Line 2.KDF";
        std::vector<unsigned char> dataFile = {0, 0, static_cast<unsigned char>(path.size() + 1), 0};
        dataFile.insert(dataFile.end(), path.begin(), path.end());
        dataFile.push_back(0);
        const std::ptrdiff_t dataFileAt = Find(bytes, dataFile);
        // The pattern starts after the event's 3-byte time word, so at least three bytes must
        // stand before it.
        ASSERT_GE(dataFileAt, 3);

        const std::ptrdiff_t listAt = Find(bytes, ArchiveText("Overview"));
        if (c.pageListOption)
        {
            ASSERT_GT(listAt, 0);
            // The word 1, the end offset, then the list's class record.
            const std::string arrayClass = "CObArray";
            // The class name is the anchor for reading backwards. Before it stand 6 bytes of the
            // MFC class record (new-class tag, schema, name length), before these the 4-byte end
            // offset, and before that the 2-byte word: 6 + 4 + 2 = 12.
            const std::ptrdiff_t classAt =
                Find(bytes, std::vector<unsigned char>(arrayClass.begin(), arrayClass.end()));
            ASSERT_GE(classAt, 12);
            EXPECT_EQ(bytes[classAt - 12], 1);
            EXPECT_EQ(bytes[classAt - 11], 0);
            DWORD end = 0;
            // Copied bytewise because the offset may lie at an unaligned address in the buffer.
            std::memcpy(&end, &bytes[classAt - 10], 4);
            EXPECT_LT(listAt, dataFileAt);
            // The data-file event, with its 3-byte time word, starts at the block's end.
            EXPECT_EQ(static_cast<std::ptrdiff_t>(end), dataFileAt - 3);
        }
        else
        {
            // With the option off, the page's name must not appear anywhere in the file.
            EXPECT_EQ(listAt, -1);
        }

        // Joined into one pattern, 9 "Tank fill" 8 "Standard", so that the variant's name must
        // follow the recipe's directly.
        std::vector<unsigned char> names = ArchiveText("Tank fill");
        const std::vector<unsigned char> variant = ArchiveText("Standard");
        names.insert(names.end(), variant.begin(), variant.end());
        const bool recipeExpected = c.projectSource == 0 && c.variantIndex >= 0;
        // A missing pattern gives -1, which is never greater than dataFileAt, so this also holds
        // for rows without a recipe. It cannot tell an absent pattern from one placed too early;
        // the next check does.
        EXPECT_EQ(Find(bytes, names) > dataFileAt, recipeExpected);
        EXPECT_EQ(Find(bytes, names) != -1, recipeExpected);

        // The file is closed while the frame that installed the recorder still lives, and the
        // message box hook stays until the frame is gone.
        recorder->CloseDayFile(0);
        frame.reset();
        SetMessageBoxHook({});
    }
}
} // namespace
