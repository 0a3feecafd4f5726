// The report print sheet over a report document and day files written here: the pages by the
// data source, the picked folders, the type following the report's kind, the period's rules,
// the shift files, OK's enabling and the command line it starts, and a start that fails.
#include "korvo/tools/ProtokolSheet.h"

#include "korvo/util/DirDialog.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace protokol_sheet_test
{
using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::ModalSteps;

// Runs the real sheet modally and checks it from steps that act while DoModal is running, sending
// the notifications a user's clicks would cause. The sheet works on the fixture's settings, so the
// steps read its effect there directly. Folder picker, message box and program start are replaced
// by hooks that answer at once and, for the last two, keep what they were given. The report
// document built here pairs names and kinds by index, kind 1 being over a period and 0 by
// triggers. A last test checks the time field's exchange function alone.
Bytes ReportDocument(const std::vector<std::string>& names, const std::vector<unsigned>& kinds)
{
    ArchiveBytes out;
    const std::string header = "KRP250";
    out.Raw(Bytes(header.begin(), header.end())).U8(0);
    out.Raw(Bytes(548, 0x5A));
    out.Str("ignored");
    out.Object("CStringArray").Count(static_cast<unsigned>(names.size()));
    for (const std::string& n : names)
        out.Str(n);
    out.Object("CWordArray").Count(static_cast<unsigned>(kinds.size()));
    for (unsigned k : kinds)
        out.U16(k);
    return out.Get();
}

// A day file's first bytes: the letters, the version, start and end in calendar seconds.
void WriteDayFile(const std::string& path, uint32_t start, uint32_t end)
{
    Bytes bytes = {'K', 'A', 'F', '3', '1', '8', 0};
    // Low byte first, whatever the byte order of the machine: 0x0102 is written as 02 01 00 00.
    for (uint32_t v : {start, end})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    korvo::test::WriteBytes(path, bytes);
}

// Holds what a sheet needs and what its hooks record. Steps must be added before DoModal, which
// does not return until one of them closes the sheet.
class ProtokolSheetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        folder = korvo::test::NewTestFolder();
        korvo::test::WriteBytes(folder + "/reports.KRP",
                                ReportDocument({"Shift report", "Alarms", "Day report"}, {1, 0, 1}));
        settings.SetDefaults();
        // Answers OK at once, since a real box would wait for a user and hold up the test.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.GetString());
            return IDOK;
        });
    }
    // Both hooks outlive a test unless cleared; the message hook points at this fixture, and a
    // folder browser may refer to locals of the test body.
    void TearDown() override
    {
        SetMessageBoxHook({});
        korvo::util::SetFolderBrowser(nullptr);
    }
    // Builds a sheet over the fixture's settings with the test folder as its own archive folder.
    // The start callback records the command line and returns startWorks as it stands at the time
    // of the call, so no program runs.
    std::unique_ptr<CProtokolSheet> MakeSheet(const std::string& document = "/reports.KRP")
    {
        auto sheet = std::make_unique<CProtokolSheet>(
            IDS_PROTOKOL_CAPTION, settings, SystemPath(folder + document), SystemPath(folder), remember);
        sheet->m_start = [this](const std::vector<CString>& argv) {
            started = argv;
            return startWorks;
        };
        return sheet;
    }
    // Setting a selection, a radio button or a text from code does not send the page the
    // notification a user's action would, so it is sent by hand. The control must exist on the
    // page, as its handle goes into the message.
    static void Notify(CWnd& page, int id, WORD code)
    {
        ::SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, code),
                      reinterpret_cast<LPARAM>(page.GetDlgItem(id)->m_hWnd));
    }
    // The index is that of the source list: 0 is the database, 1 the own archive folder.
    static void ChooseSource(CProtokolSheet& sheet, int index)
    {
        static_cast<CComboBox*>(sheet.m_reportPage.GetDlgItem(IDC_PROTOKOL_SOURCE))->SetCurSel(index);
        Notify(sheet.m_reportPage, IDC_PROTOKOL_SOURCE, CBN_SELCHANGE);
    }
    static void ChooseReport(CProtokolSheet& sheet, int index)
    {
        static_cast<CListBox*>(sheet.m_reportPage.GetDlgItem(IDC_PROTOKOL_REPORTS))->SetCurSel(index);
        Notify(sheet.m_reportPage, IDC_PROTOKOL_REPORTS, LBN_SELCHANGE);
    }
    static BOOL OkEnabled(CProtokolSheet& sheet) { return ::IsWindowEnabled(sheet.GetDlgItem(IDOK)->m_hWnd); }
    static CString OkText(CProtokolSheet& sheet)
    {
        CString text;
        sheet.GetDlgItem(IDOK)->GetWindowText(text);
        return text;
    }

    std::string folder;
    CProtokolSheetSettings settings;
    // With 0 the sheet opens on today; with 1 it keeps the dates in the settings.
    LONG remember = 0;
    // Stays empty until the sheet tries to start something, which lets a test prove that Cancel
    // starts nothing.
    std::vector<CString> started;
    BOOL startWorks = TRUE;
    std::vector<std::string> boxes;
    ModalSteps steps;
};

TEST_F(ProtokolSheetTest, TheDatabaseHasOnlyThePeriodPageAndAFolderBringsTheTypePage)
{
    auto sheet = MakeSheet();
    // Only stored here; it runs inside DoModal, so the m_bPrint set further down is already in
    // force and gives the button its "&Print".
    steps.Add([&] {
        EXPECT_EQ(sheet->GetPageCount(), 2) << "the database: report and period";
        EXPECT_EQ(sheet->m_pTypePage, nullptr);
        EXPECT_EQ(OkText(*sheet), "&Print");
        EXPECT_TRUE(OkEnabled(*sheet));
        // The defaults name no report, so the sheet takes the first one of the document.
        EXPECT_EQ(settings.m_strReport, "Shift report");
        korvo::test::SaveScreenshot(sheet->m_hWnd, "protokol-report.png");
        ChooseSource(*sheet, 1);
        EXPECT_EQ(sheet->GetPageCount(), 3);
        EXPECT_NE(sheet->m_pTypePage, nullptr);
        EXPECT_FALSE(settings.m_bDatabase);
        // No day files today in the own archive folder: no shift, OK off for a shift type.
        EXPECT_EQ(settings.m_nShift, CProtokolSheetSettings::kNoShift);
        EXPECT_FALSE(OkEnabled(*sheet));
        // With a folder as source the pages are 0 report, 1 type and 2 period; with the database
        // the period page moves up to 1.
        sheet->SetActivePage(1);
        korvo::test::SaveScreenshot(sheet->m_hWnd, "protokol-type.png");
        sheet->SetActivePage(2);
        korvo::test::SaveScreenshot(sheet->m_hWnd, "protokol-period.png");
        sheet->SetActivePage(0);
        ChooseSource(*sheet, 0);
        EXPECT_EQ(sheet->GetPageCount(), 2);
        EXPECT_TRUE(settings.m_bDatabase);
        ::SendMessage(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    sheet->m_bPrint = 1;
    EXPECT_EQ(sheet->DoModal(), IDCANCEL);
    EXPECT_TRUE(started.empty());
}

TEST_F(ProtokolSheetTest, APickedFolderIsKeptOnceAtTheTopAndTheListHoldsTwelve)
{
    std::vector<std::string> picks;
    // Twelve different folders and the two built-in names make fourteen entries, so two folders
    // have to drop out of a list of twelve.
    for (int i = 0; i < 12; ++i)
        picks.push_back(folder + "/pick" + std::to_string(i));
    picks.push_back(folder + "/pick3"); // picked a second time
    size_t next = 0;
    // Stands in for the folder dialog and hands out the next path at each press of the browse
    // button.
    korvo::util::SetFolderBrowser(
        [&](HWND, const CString&, const CString&, CDirDialog&, FolderBrowserItem& chosen) {
            chosen.path = SystemPath(picks[next++]);
            return TRUE;
        });
    for (const std::string& p : picks)
        std::filesystem::create_directories(p);
    auto sheet = MakeSheet();
    steps.Add([&] {
        ChooseSource(*sheet, 1);
        for (size_t i = 0; i < picks.size(); ++i)
            Notify(sheet->m_reportPage, IDC_PROTOKOL_BROWSE, BN_CLICKED);
        EXPECT_EQ(settings.m_arrSources.GetSize(), CProtokolSheetSettings::kMaxSources);
        // Places 0 and 1 belong to the built-in sources, so the top for a picked folder is 2.
        // Picking pick3 again moves it there and pushes pick11, the newest until then, down to 3.
        EXPECT_EQ(settings.m_arrSources.GetAt(2), SystemPath(folder + "/pick3"));
        EXPECT_EQ(settings.m_arrSources.GetAt(3), SystemPath(folder + "/pick11"));
        int count = 0;
        for (int i = 0; i < settings.m_arrSources.GetSize(); ++i)
            count += settings.m_arrSources.GetAt(i) == SystemPath(folder + "/pick3") ? 1 : 0;
        EXPECT_EQ(count, 1);
        EXPECT_EQ(settings.m_strSource, SystemPath(folder + "/pick3"));
        ::SendMessage(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    sheet->DoModal();
}

TEST_F(ProtokolSheetTest, TheTypeFollowsTheReportsKind)
{
    struct Case
    {
        BYTE typeBefore;
        int report; // 0 and 2 over a period, 1 by triggers
        BYTE typeAfter;
    };
    // A type that suits the report's kind stays, such as 5 for triggers or 2 for a period. One
    // that does not becomes 4 for the trigger report and 0 for the others: 3 turns into 4, 6 into
    // 0.
    const Case cases[] = {{0, 1, 4}, {3, 1, 4}, {5, 1, 5}, {4, 0, 0}, {6, 2, 0}, {2, 0, 2}};
    const char* names[] = {"Shift report", "Alarms", "Day report"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.typeBefore) + " report " + std::to_string(c.report));
        settings.SetDefaults();
        settings.m_nType = c.typeBefore;
        // Opened on the report, and chosen again from another report of the same kind.
        settings.m_strReport = names[c.report];
        auto sheet = MakeSheet();
        // A fresh set of steps for each round, because each round runs its own DoModal.
        ModalSteps local;
        local.Add([&] {
            EXPECT_EQ(settings.m_nType, c.typeAfter);
            // 2 - report swaps 0 and 2, the two period reports. Report 1 is the only one of its
            // kind, so it is chosen again itself.
            ChooseReport(*sheet, c.report == 1 ? 1 : 2 - c.report);
            EXPECT_EQ(settings.m_nType, c.typeAfter);
            EXPECT_EQ(sheet->m_nReportKind, c.report == 1 ? 0 : 1);
            ::SendMessage(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        sheet->DoModal();
    }
}

TEST_F(ProtokolSheetTest, ShiftFilesGiveTheirStartAndLengthAndOkStartsTheirLine)
{
    const CTime day(2026, 3, 14, 10, 0, 0);
    settings.m_timeFrom = settings.m_timeTo = day;
    // Without this the sheet would open on today and look for files of another day than the one
    // written below.
    remember = 1;
    settings.m_strSource = settings.m_arrSources.GetAt(1);
    // Day files are named by date and shift number, the number counting from 1, and carry absolute
    // times. The expected starts are therefore built from this day's midnight.
    const uint32_t midnight = static_cast<uint32_t>(CTime(2026, 3, 14, 0, 0, 0).GetTime());
    // Shift 1 missing, 2 from 06:00 for 8 hours, 3 not a day file, 4 from 22:00 to 06:00.
    WriteDayFile(folder + "/20260314.2", midnight + 6 * 3600, midnight + 14 * 3600);
    korvo::test::WriteText(folder + "/20260314.3", "nothing");
    WriteDayFile(folder + "/20260314.4", midnight + 22 * 3600, midnight + 30 * 3600);
    auto sheet = MakeSheet();
    sheet->m_bPrint = 0;
    steps.Add([&] {
        EXPECT_EQ(sheet->GetPageCount(), 3);
        // -1 marks a shift without a usable file, whether it is missing or, like the third, lacks
        // a day file's header. The arrays count from 0, so file ".2" is at index 1.
        EXPECT_EQ(sheet->m_arrShiftStart[0], -1);
        // Minutes since midnight: 6 * 60 = 360, and 14:00 less 06:00 is 480 minutes.
        EXPECT_EQ(sheet->m_arrShiftStart[1], 360);
        EXPECT_EQ(sheet->m_arrShiftLength[1], 480);
        EXPECT_EQ(sheet->m_arrShiftStart[2], -1);
        EXPECT_EQ(sheet->m_arrShiftStart[3], 1320);
        // The end lies on the next day, at hour 30 from midnight; 30 - 22 = 8 hours, so the length
        // does not turn negative.
        EXPECT_EQ(sheet->m_arrShiftLength[3], 480);
        EXPECT_EQ(settings.m_nShift, 1) << "the first shift with a file";
        EXPECT_EQ(OkText(*sheet), "Pre&view");
        EXPECT_TRUE(OkEnabled(*sheet));
        sheet->SetActivePage(2);
        CProtokolDbsPage& period = *sheet->m_pDbsPage;
        CString label;
        period.GetDlgItemText(IDC_PROTOKOL_SHIFT_START1 + 3, label);
        EXPECT_EQ(label, "22:00");
        // A shift without a file cannot be chosen.
        EXPECT_FALSE(::IsWindowEnabled(period.GetDlgItem(IDC_PROTOKOL_SHIFT1)->m_hWnd));
        EXPECT_TRUE(::IsWindowEnabled(period.GetDlgItem(IDC_PROTOKOL_SHIFT1 + 3)->m_hWnd));
        korvo::test::SaveScreenshot(sheet->m_hWnd, "protokol-shifts.png");
        period.CheckRadioButton(IDC_PROTOKOL_SHIFT1, IDC_PROTOKOL_SHIFT1 + 3, IDC_PROTOKOL_SHIFT1 + 3);
        Notify(period, IDC_PROTOKOL_SHIFT1 + 3, BN_CLICKED);
        EXPECT_EQ(settings.m_nShift, 3);
        ::SendMessage(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(sheet->DoModal(), IDOK);
    // Guards the fixed indexes below, which reach up to 4.
    ASSERT_GE(started.size(), 6u);
    // Paths go to the report generator in the host's form.
    EXPECT_EQ(started[1], folder + "/20260314.4");
    EXPECT_EQ(started[2], folder + "/reports.KRP");
    EXPECT_EQ(started[3], "PREVIEW");
    EXPECT_EQ(started[4], "0");
    EXPECT_EQ(started.back(), "0");
}

TEST_F(ProtokolSheetTest, AFailedStartKeepsTheSheetOpenAndSaysSo)
{
    // Makes the start callback report failure, though it still records the command line.
    startWorks = FALSE;
    auto sheet = MakeSheet();
    steps.Add([&] {
        ::SendMessage(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // SendMessage returns only after OK has been handled, so the sheet's survival and the
        // message can be checked straight away.
        EXPECT_TRUE(::IsWindow(sheet->m_hWnd));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("could not be started"), std::string::npos);
        ::SendMessage(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // The failed OK must not become the dialog's result; the Cancel that follows does.
    EXPECT_EQ(sheet->DoModal(), IDCANCEL);
    EXPECT_EQ(started.size(), 9u) << "the database line was built";
}

TEST_F(ProtokolSheetTest, ADamagedOrMissingDocumentListsNoReportAndOkStaysOff)
{
    // The header is whole, but the data ends two bytes into the filler that ReportDocument writes
    // after it.
    korvo::test::WriteBytes(folder + "/cut.KRP", Bytes{'K', 'R', 'P', '2', '5', '0', 0, 1, 2});
    for (const char* document : {"/cut.KRP", "/missing.KRP"})
    {
        SCOPED_TRACE(document);
        auto sheet = MakeSheet(document);
        ModalSteps local;
        local.Add([&] {
            // Without a report there is nothing to choose a type or a period for, so only the
            // report page is left.
            EXPECT_EQ(sheet->GetPageCount(), 1);
            EXPECT_FALSE(OkEnabled(*sheet));
            EXPECT_FALSE(::IsWindowEnabled(sheet->m_reportPage.GetDlgItem(IDC_PROTOKOL_SOURCE)->m_hWnd));
            ::SendMessage(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        sheet->DoModal();
        EXPECT_TRUE(settings.m_strReport.IsEmpty());
    }
}

TEST_F(ProtokolSheetTest, RememberDateOffOpensOnTodayAndTheEndPullsTheStart)
{
    // An old date, so that opening on today is plain to see.
    settings.m_timeFrom = settings.m_timeTo = CTime(2020, 1, 2, 3, 4, 0);
    remember = 0;
    auto sheet = MakeSheet();
    steps.Add([&] {
        sheet->SetActivePage(1);
        CProtokolDbsPage& period = *sheet->m_pDbsPage;
        const CTime now = CTime::GetCurrentTime();
        EXPECT_EQ(settings.m_timeFrom.GetYear(), now.GetYear());
        EXPECT_EQ(settings.m_timeFrom.GetDay(), now.GetDay());
        // 24:00 reads as 23:59 of the same day.
        period.SetDlgItemText(IDC_PROTOKOL_TO_TIME, "24:00");
        Notify(period, IDC_PROTOKOL_TO_TIME, EN_KILLFOCUS);
        EXPECT_EQ(settings.m_timeTo.GetHour(), 23);
        EXPECT_EQ(settings.m_timeTo.GetMinute(), 59);
        period.SetDlgItemText(IDC_PROTOKOL_FROM_TIME, "23:00");
        // Moves the start to 23:00 first, so that the later end of 00:10 really lies before it.
        Notify(period, IDC_PROTOKOL_FROM_TIME, EN_KILLFOCUS);
        EXPECT_EQ(settings.m_timeFrom.GetHour(), 23);
        // An end before the start pulls the start back to it.
        period.SetDlgItemText(IDC_PROTOKOL_TO_TIME, "00:10");
        Notify(period, IDC_PROTOKOL_TO_TIME, EN_KILLFOCUS);
        EXPECT_EQ(settings.m_timeTo.GetHour(), 0);
        EXPECT_EQ(settings.m_timeFrom.GetMinute(), 10);
        // Compares the full times, so the date and the seconds must agree too.
        EXPECT_EQ(settings.m_timeFrom.GetTime(), settings.m_timeTo.GetTime());
        ::SendMessage(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    sheet->DoModal();
}

TEST(DdxTimeOfDayTest, TextsReadAsHoursAndMinutesOfTheSameDay)
{
    struct Case
    {
        const char* text;
        const char* result; // the time afterwards
    };
    // Hours and minutes beyond the day are held at 23:59, and spaces around the text or a
    // one-digit hour do no harm. A text without both parts, such as "abc" or "7", leaves the time
    // untouched, seconds included; an accepted one sets the seconds to 0.
    const Case cases[] = {
        {"12:30", "2026-05-06 12:30:00"}, {"24:00", "2026-05-06 23:59:00"}, {"99:99", "2026-05-06 23:59:00"},
        {"abc", "2026-05-06 07:08:09"},   {"7", "2026-05-06 07:08:09"},     {" 0:05 ", "2026-05-06 00:05:00"},
    };
    for (const Case& c : cases)
    {
        CDialog dialog;
        ASSERT_TRUE(dialog.CreateEx(0, nullptr, "t", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
        CEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &dialog, 100));
        edit.SetWindowText(c.text);
        // The odd 9 seconds tell a time left alone from one that was read.
        CTime time(2026, 5, 6, 7, 8, 9);
        // TRUE is the direction from the control to the variable.
        CDataExchange dx(&dialog, TRUE);
        DDX_TimeOfDay(&dx, 100, time);
        EXPECT_EQ(time.Format("%Y-%m-%d %H:%M:%S"), c.result) << c.text;
        CString shown;
        edit.GetWindowText(shown);
        // Although the exchange reads the field, it also writes the result back: "abc" is replaced
        // by "07:08" and "99:99" by "23:59".
        EXPECT_EQ(shown, time.Format("%H:%M")) << c.text;
        dialog.DestroyWindow();
    }
}
} // namespace protokol_sheet_test
