// A second program for the whole-system test: the report generator started offscreen in its own
// installation builds a report document as an engineer builds it. A new document reads the
// plant's system description (KORVOREP_BUILD_DESCRIPTION) through its command's file dialog;
// the item chooser inserts a field of every kind it offers, the line tool draws a rule, each
// dragged to its place and sized with the mouse, the scan fields on a second report, a scan
// report, that the report list adds; each field's property dialog joins it to one of the plant's archived variables through
// the variable button (the multiple catch through its list) and gives it its group; the report's
// properties give it a footer for the page number; the report's printer is set to the PDF
// printer with its output file;
// the save command's file dialog saves the document as KORVOREP_BUILD_OUTPUT. Without that
// variable it builds nothing. Every window it passes is pictured into KORVO_SCREENSHOT_DIR,
// listed in order in its "pictures.txt" (file, name, what it shows, tab-separated). The program
// ends with 0 only when every step went through and a fresh document reads the file back with
// every kind and its variable.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/VariableSelectDlg.h"
#include "korvorep/items/CatchMult.h"
#include "korvorep/shell/ItemChooserWnd.h"
#include "korvorep/shell/RepCofFile.h"
#include "korvorep/view/KorvolibView.h"

#include "lang/KorvoRepResource.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/VirtualKeys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// What the report prints into, relative to the folder the report generator runs in.
constexpr const char* kPdfName = "WholeReport.pdf";

// One field of the report: the class the chooser offers it by, where it goes on the page (its
// top-left), the variable its dialog joins it to, its group and the text typed into it.
struct Field
{
    const char* className;
    POINT at;
    // Its size, given by dragging its corner handle; none keeps the size it came with.
    SIZE size;
    const char* variable = nullptr;
    int group = -1;
    const char* text = nullptr;
    // A second name, for the fields that keep several (the multiple catch).
    const char* second = nullptr;
    // A bitmap file name typed into the bitmap field.
    const char* bitmap = nullptr;
    // Buttons clicked in its dialog, in turn (value type, what it prints).
    std::vector<int> clicks = {};
    // Edits typed into after the clicks, in turn (the value state's bands).
    std::vector<std::pair<int, const char*>> edits = {};
};

// Group 0 fields evaluate the whole interval; each field that counts or lists (minimum and
// maximum, counter, events, messages) has a group of its own on a row of its own, and group 1 is
// a table whose rows the catch time makes, the value and value state fields printing on each
// row; under it group 6 lists the pumps' switchings, when and which. The trend graph and the
// control chart stand in the upper half. Each is dragged to its place and sized by its corner
// handle. The page number goes into the footer once the report has one.
const Field kFields[] = {
    {"CText", {40, 14}, {260, 26}, nullptr, 0, "Whole-system report"},
    {"CSystemValue", {420, 14}, {220, 26}},
    {"CStaBit", {700, 10}, {}, nullptr, -1, nullptr, nullptr, "Logo.bmp"},
    {"CRamec", {36, 64}, {730, 306}},
    {"CFullGraph", {44, 72}, {360, 290}, "DDE_LEVEL"},
    {"CCtrlGraph", {420, 72}, {340, 290}, "OPC_LEVEL"},
    {"CText", {40, 380}, {190, 22}, nullptr, 0, "First, last, minimum:"},
    {"CFirstLastValue", {240, 380}, {130, 22}, "DDE_LEVEL", -1, nullptr, nullptr, nullptr,
     {IDC_REP_TYPE_FLOAT, IDC_REP_ROW_VALUE}},
    {"CMinMaxValue", {380, 380}, {130, 22}, "DDE_LEVEL", 2},
    {"CText", {40, 420}, {190, 22}, nullptr, 0, "Count, calculated, at a time:"},
    {"CCounter", {240, 420}, {130, 22}, "DDE_PUMP", 3},
    {"CCalcValue", {380, 420}, {130, 22}, "OPC_LEVEL"},
    {"CTimeValue", {520, 420}, {130, 22}, "OPC_LEVEL"},
    {"CText", {40, 500}, {190, 22}, nullptr, 0, "Events, messages:"},
    {"CErrorValue", {240, 500}, {400, 22}, nullptr, 4},
    {"CErrorCounter", {240, 540}, {400, 22}, nullptr, 5},
    // The table row stands on a hatched band with an outline.
    {"CObdel", {36, 586}, {620, 30}, nullptr, -1, nullptr, nullptr, nullptr,
     {IDC_REP_HATCH_FDIAGONAL, IDC_REP_TRANSPARENT, IDC_REP_OUTLINE_FLAG}},
    {"CCatchTime", {40, 590}, {180, 22}, nullptr, 1},
    {"CValue", {240, 590}, {130, 22}, "DDE_LEVEL", 1},
    // Below 5 m the level is "Low", above it "High".
    {"CValueState", {380, 590}, {130, 22}, "DDE_LEVEL", 1, nullptr, nullptr, nullptr, {},
     {{IDC_REP_BAND_COUNT, "2"},
      {IDC_REP_SAMPLE, "Low"},
      {IDC_REP_BAND_UPPER, "5"},
      {IDC_REP_BAND_CURRENT, "2"},
      {IDC_REP_SAMPLE, "High"}}},
    {"CCatchMult", {40, 640}, {180, 22}, "DDE_PUMP", 6, nullptr, "OPC_PUMP", nullptr, {IDC_REP_CATCH_OUT_TIME}},
    {"CCatchMult", {240, 640}, {180, 22}, "DDE_PUMP", 6, nullptr, "OPC_PUMP", nullptr, {IDC_REP_CATCH_OUT_NAME}},
    {"CDatumek", {40, 1060}, {240, 22}},
};
// The scan report, the document's second: a scan begins when the level leaves its band of 0 to
// 5 m, and the level of the OPC peer is taken 30 s later. A scan report's option is cleared.
constexpr const char* kScanReportName = "SCAN";
const Field kScanFields[] = {
    {"CText", {40, 14}, {300, 26}, nullptr, 0, "Scan of the high level"},
    {"CText", {40, 60}, {190, 22}, nullptr, 0, "Scan began at:"},
    {"CScanValue", {240, 60}, {130, 22}, "DDE_LEVEL", 1, nullptr, "DDE_LEVEL", nullptr, {IDC_REP_ROW_TIME},
     {{IDC_REP_LOWER_LIMIT, "0"}, {IDC_REP_UPPER_LIMIT, "5"}}},
    {"CText", {40, 100}, {190, 22}, nullptr, 0, "Level 30 s later:"},
    {"CValueForScan", {240, 100}, {130, 22}, "OPC_LEVEL", 1, nullptr, nullptr, nullptr, {IDC_REP_ROW_VALUE},
     {{IDC_REP_SCAN_OFFSET, "0:00:30"}}},
};

// The footer's height in the document's unit (millimetres), and the page number in it.
constexpr const char* kFooterHeight = "10";
constexpr SIZE kPageNumberSize{160, 22};

// The rule under the title, drawn with the line tool.
constexpr POINT kRuleFrom{40, 50};
constexpr POINT kRuleTo{740, 50};

std::string PictureFolder()
{
    const char* folder = std::getenv("KORVO_SCREENSHOT_DIR");
    return folder ? folder : "";
}

HWND FindDescendant(HWND window, int id)
{
    if (!window)
        return nullptr;
    if (HWND direct = ::GetDlgItem(window, id))
        return direct;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        if (HWND found = FindDescendant(child, id))
            return found;
    }
    return nullptr;
}

// Types into an edit of a dialog and leaves it, as the user does; the dialogs take an edit's
// text when it loses the focus.
void TypeInto(HWND dialog, int id, const char* text)
{
    HWND field = FindDescendant(dialog, id);
    ASSERT_NE(field, nullptr) << id;
    ::SetFocus(field);
    ::SetWindowText(field, text);
    ::SetFocus(::GetDlgItem(dialog, IDOK));
    AfxPumpWaitingMessages();
}

class ReportBuilder : public ShellTest
{
protected:
    CKorvolibView* View()
    {
        const std::vector<CMDIChildWnd*> windows = Frame()->ReportWindowsTopmostFirst();
        return windows.empty() ? nullptr : dynamic_cast<CKorvolibView*>(windows[0]->GetActiveView());
    }
    // The items of the report being built.
    std::vector<CKisRect*>& Items() { return Document()->GetReport(m_report)->m_items; }

    static POINT Client(CKorvolibView& view, LONG x, LONG y)
    {
        const POINT scroll = view.GetScrollPosition();
        const LONG zoom = view.GetZoom();
        return POINT{x / zoom - scroll.x, y / zoom - scroll.y};
    }

    // The window written as the next picture, with its line in pictures.txt.
    void Picture(HWND window, const std::string& name, const std::string& shows)
    {
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", ++m_pictures);
        const std::string file = std::string("rep-e2e-") + number + name + ".png";
        SaveScreenshot(window, file);
        if (!PictureFolder().empty())
        {
            std::ofstream list(PictureFolder() + "/pictures.txt", std::ios::app);
            list << file << '\t' << name << '\t' << shows << '\n';
        }
    }

    // The chooser of the kind opened by its tool bar command, the class's entry clicked; it
    // inserts the field at the top left of what the report window shows.
    void Choose(const char* className)
    {
        const CKisRect* prototype = nullptr;
        for (const CKisRect* candidate : Document()->m_prototypes)
        {
            if (candidate && std::strcmp(candidate->GetRuntimeClass()->m_lpszClassName, className) == 0)
                prototype = candidate;
        }
        ASSERT_NE(prototype, nullptr) << className;
        Frame()->SendMessage(WM_COMMAND, prototype->IsDynamic() ? ID_REP_CHOOSE_DYNAMIC : ID_REP_CHOOSE_STATIC,
                             0);
        CItemChooserWnd* chooser = Frame()->GetItemChooser();
        ASSERT_NE(chooser, nullptr) << className;
        const CString typeName = prototype->GetTypeName();
        const int entry = chooser->GetList().FindStringExact(-1, typeName);
        ASSERT_GE(entry, 0) << className << " " << typeName.GetString();
        if (!m_chooserPictured.count(prototype->IsDynamic() != 0))
        {
            m_chooserPictured.insert(prototype->IsDynamic() != 0);
            Picture(chooser->m_hWnd, prototype->IsDynamic() ? "chooser-dynamic" : "chooser-static",
                    std::string("the layout editor's item chooser of the ") +
                        (prototype->IsDynamic() ? "fields that show values" : "static items"));
        }
        CRect rect;
        ASSERT_NE(chooser->GetList().GetItemRect(entry, &rect), LB_ERR);
        SimulateClick(chooser->GetList().m_hWnd, rect.CenterPoint());
        Run(3);
        EXPECT_EQ(Frame()->GetItemChooser(), nullptr) << className;
    }

    // Where a hand takes the new item: a point of it that no other item covers (a new item
    // arrives at the top left of the view, over what lies there) and away from its handles.
    POINT Grip(const CKisRect& item)
    {
        const RECT r = *item.GetRect();
        constexpr LONG kMargin = 8;
        const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        std::vector<POINT> candidates{middle};
        for (LONG y = r.top + kMargin; y < r.bottom - kMargin; y += 4)
        {
            for (LONG x = r.left + kMargin; x < r.right - kMargin; x += 4)
                candidates.push_back(POINT{x, y});
        }
        for (const POINT p : candidates)
        {
            const bool covered = std::any_of(Items().begin(), Items().end(), [&](const CKisRect* other) {
                const RECT o = *other->GetRect();
                return other != &item && p.x >= o.left - 2 && p.x <= o.right + 2 && p.y >= o.top - 2 &&
                       p.y <= o.bottom + 2;
            });
            if (!covered)
                return p;
        }
        return middle;
    }

    // The selected new item dragged so that its top-left lands at `at`.
    void DragTo(CKorvolibView& view, CKisRect& item, POINT at)
    {
        const RECT start = *item.GetRect();
        const LONG zoom = view.GetZoom();
        const POINT grip = Grip(item);
        const POINT from = Client(view, grip.x, grip.y);
        const POINT to{from.x + (at.x - start.left) / zoom, from.y + (at.y - start.top) / zoom};
        SimulateMouse(view.m_hWnd, WM_LBUTTONDOWN, from, MK_LBUTTON);
        SimulateMouse(view.m_hWnd, WM_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, MK_LBUTTON);
        SimulateMouse(view.m_hWnd, WM_MOUSEMOVE, to, MK_LBUTTON);
        SimulateMouse(view.m_hWnd, WM_LBUTTONUP, to);
        Run(2);
    }

    // The selected item's bottom-right handle dragged until the item has the size.
    void SizeTo(CKorvolibView& view, CKisRect& item, SIZE size)
    {
        const RECT now = *item.GetRect();
        const LONG zoom = view.GetZoom();
        // The handle and where it goes in sight (a new graph is larger than it will be).
        const POINT target{now.left + size.cx, now.top + size.cy};
        view.EnsureRectVisible(RECT{std::min(now.right, target.x) - 8, std::min(now.bottom, target.y) - 8,
                                    std::max(now.right, target.x) + 8, std::max(now.bottom, target.y) + 8});
        Run(2);
        const POINT corner = Client(view, now.right + 2 * zoom, now.bottom + 2 * zoom);
        const POINT to{corner.x + (size.cx - (now.right - now.left)) / zoom,
                       corner.y + (size.cy - (now.bottom - now.top)) / zoom};
        SimulateMouse(view.m_hWnd, WM_LBUTTONDOWN, corner, MK_LBUTTON);
        SimulateMouse(view.m_hWnd, WM_MOUSEMOVE, POINT{(corner.x + to.x) / 2, (corner.y + to.y) / 2}, MK_LBUTTON);
        SimulateMouse(view.m_hWnd, WM_MOUSEMOVE, to, MK_LBUTTON);
        SimulateMouse(view.m_hWnd, WM_LBUTTONUP, to);
        Run(2);
    }

    // A field of the kind inserted by the chooser, placed, and set in its property dialog.
    void AddField(const Field& field)
    {
        CKorvolibView* view = View();
        ASSERT_NE(view, nullptr);
        const std::size_t before = Items().size();
        // The place first in sight: the chooser inserts at the top left of what is shown.
        view->EnsureRectVisible(RECT{field.at.x, field.at.y, field.at.x + 300, field.at.y + 300});
        Run(2);
        ASSERT_NO_FATAL_FAILURE(Choose(field.className));
        ASSERT_EQ(Items().size(), before + 1) << field.className;
        CKisRect& item = *Items().back();
        ASSERT_STREQ(item.GetRuntimeClass()->m_lpszClassName, field.className);
        // Sized where it arrived, then moved: a new graph is larger than its place, and at its
        // place its corner would lie beyond the page, out of the hand's reach.
        if (field.size.cx > 0)
        {
            ASSERT_NO_FATAL_FAILURE(SizeTo(*view, item, field.size));
            EXPECT_EQ(item.GetRect()->right - item.GetRect()->left, field.size.cx) << field.className;
            EXPECT_EQ(item.GetRect()->bottom - item.GetRect()->top, field.size.cy) << field.className;
            // The item and its place were in sight together when it arrived.
            const RECT r = *item.GetRect();
            view->EnsureRectVisible(RECT{std::min(r.left, field.at.x), std::min(r.top, field.at.y),
                                         std::max(r.left, field.at.x) + 60, std::max(r.top, field.at.y) + 60});
            Run(2);
        }
        ASSERT_NO_FATAL_FAILURE(DragTo(*view, item, field.at));
        EXPECT_EQ(item.GetRect()->left, field.at.x) << field.className;
        EXPECT_EQ(item.GetRect()->top, field.at.y) << field.className;
        ASSERT_NO_FATAL_FAILURE(EditField(*view, item, field));
    }

    void EditField(CKorvolibView& view, CKisRect& item, const Field& field)
    {
        const std::string name = field.className + 1;
        const bool catches = std::strcmp(field.className, "CCatchMult") == 0;
        // The variables chosen through the dialog's buttons: the field's own, and the scan's
        // trigger variable of a scan value field.
        std::vector<std::pair<int, const char*>> choices;
        if (field.variable && !catches)
            choices.emplace_back(0, field.variable);
        if (field.second && !catches)
            choices.emplace_back(IDC_REP_CONDITION_VARIABLE, field.second);
        DialogSteps steps;
        HWND propertyDialog = nullptr;
        steps.Add([&] {
            HWND dialog = propertyDialog = ::GetActiveWindow();
            ASSERT_NE(dialog, Frame()->m_hWnd) << name << " opened no dialog";
            if (field.text)
                TypeInto(dialog, IDC_REP_TEXT, field.text);
            if (field.group >= 0 && FindDescendant(dialog, IDC_REP_GROUP))
                TypeInto(dialog, IDC_REP_GROUP, std::to_string(field.group).c_str());
            if (field.bitmap)
                TypeInto(dialog, IDC_REP_BITMAP_FILE, field.bitmap);
            for (int id : field.clicks)
            {
                HWND button = FindDescendant(dialog, id);
                ASSERT_NE(button, nullptr) << name << " " << id;
                ASSERT_TRUE(SimulateClick(button, POINT{4, 4})) << name << " " << id;
                AfxPumpWaitingMessages();
            }
            for (const auto& [id, text] : field.edits)
                TypeInto(dialog, id, text);
            if (field.variable && catches)
            {
                // The multiple catch lists the configured names; a click on each chooses it.
                auto* list = static_cast<CListBox*>(CWnd::FromHandle(FindDescendant(dialog, IDC_REP_CATCH_LIST)));
                ASSERT_NE(list, nullptr);
                for (const char* wanted : {field.variable, field.second})
                {
                    const int at = list->FindStringExact(-1, wanted);
                    ASSERT_GE(at, 0) << wanted;
                    list->SetSel(at, TRUE);
                    ::SendMessage(::GetParent(list->m_hWnd), WM_COMMAND,
                                  MAKEWPARAM(IDC_REP_CATCH_LIST, LBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(list->m_hWnd));
                    AfxPumpWaitingMessages();
                }
            }
        });
        for (const auto& [buttonId, variable] : choices)
        {
            steps.Add([&, buttonId = buttonId] {
                HWND dialog = propertyDialog;
                HWND button = buttonId ? FindDescendant(dialog, buttonId) : FindDescendant(dialog, IDC_REP_VARIABLE);
                if (!button && !buttonId)
                    button = FindDescendant(dialog, IDC_REP_VALUE_VARIABLE);
                ASSERT_NE(button, nullptr) << name << " has no variable button";
                ASSERT_TRUE(::IsWindowEnabled(button)) << name;
                // Given once the step has ended: it opens the variable selection over the dialog.
                ::PostMessage(::GetParent(button), WM_COMMAND,
                              MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
            });
            steps.AddUntil([&, variable = variable] {
                HWND select = ::GetActiveWindow();
                if (!::GetDlgItem(select, IDC_REP_VARIABLE_LIST))
                    return false;
                TypeInto(select, IDC_REP_VARIABLE_NAME, variable);
                HWND typed = ::GetDlgItem(select, IDC_REP_VARIABLE_NAME);
                ::SetFocus(typed);
                if (!m_selectPictured)
                {
                    m_selectPictured = true;
                    Picture(select, "variable-selection",
                            std::string("the variable selection of the ") + name + " field with " + variable +
                                " typed and chosen among the plant's variables");
                }
                ::SendMessage(select, WM_COMMAND, IDOK, 0);
                return true;
            });
        }
        steps.Add([&] {
            HWND dialog = propertyDialog;
            ASSERT_NE(dialog, nullptr);
            std::string shows = "the property dialog of the new " + name + " field";
            if (field.variable)
                {
                shows += std::string(", joined to ") + field.variable;
                if (field.second)
                    shows += std::string(catches ? " and " : ", triggered by ") + field.second;
            }
            if (field.group > 0)
                shows += ", in group " + std::to_string(field.group);
            Picture(dialog, "properties-" + name, shows);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        });
        const POINT middle = Client(view, (item.GetRect()->left + item.GetRect()->right) / 2,
                                    (item.GetRect()->top + item.GetRect()->bottom) / 2);
        SimulateMouse(view.m_hWnd, WM_LBUTTONDBLCLK, middle, MK_LBUTTON);
        SimulateMouse(view.m_hWnd, WM_LBUTTONUP, middle);
        EXPECT_TRUE(steps.Done()) << name << "'s property dialog did not take its steps";
        Run(2);
        if (auto* catches = dynamic_cast<CCatchMult*>(&item))
        {
            EXPECT_EQ(catches->m_names, (std::vector<CString>{field.variable, field.second})) << name;
        }
        else if (field.variable)
        {
            EXPECT_STREQ(item.m_strVarName.GetString(), field.variable) << name;
            if (field.second)
            {
                EXPECT_STREQ(item.m_strVarName2.GetString(), field.second) << name;
            }
        }
        if (field.group >= 0)
        {
            EXPECT_EQ(item.m_wGroup, field.group) << name;
        }
    }

    // The report list (Window > New) worked as the engineer works it: `onOpen` sees it open,
    // `button` pressed on it opens a report's properties, `onSheet` works the sheet once it
    // shows `probe`, the sheet's OK; back in the list `beforeOk` chooses what it opens, and the
    // list's OK.
    void WorkTheReportList(const std::function<void(HWND)>& onOpen, int button, int probe,
                           const std::function<void(HWND)>& onSheet, const std::function<void(HWND)>& beforeOk)
    {
        DialogSteps steps;
        bool sheetAsked = false;
        HWND list = nullptr;
        steps.Add([&] {
            list = ::GetActiveWindow();
            HWND pressed = FindDescendant(list, button);
            ASSERT_NE(pressed, nullptr) << "the report list did not open";
            ASSERT_TRUE(::IsWindowEnabled(pressed)) << "the report list's button " << button << " is off";
            if (onOpen)
                onOpen(list);
            sheetAsked = true;
            ::PostMessage(list, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(pressed));
        });
        steps.AddUntil([&] {
            if (!sheetAsked)
                return true;
            HWND sheet = ::GetActiveWindow();
            if (!FindDescendant(sheet, probe))
                return false;
            onSheet(sheet);
            HWND ok = FindDescendant(sheet, IDOK);
            EXPECT_NE(ok, nullptr);
            ::SendMessage(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
            return true;
        });
        int waits = 0;
        steps.AddUntil([&] {
            // Back in the list once the sheet has gone and the list takes input again.
            if (!::IsWindow(list) || !::IsWindowEnabled(list))
            {
                if (++waits < 50)
                    return false;
                ADD_FAILURE() << "the report list is not back";
                return true;
            }
            if (beforeOk)
                beforeOk(list);
            ::SendMessage(list, WM_COMMAND, IDOK, 0);
            return true;
        });
        Frame()->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
        EXPECT_TRUE(steps.Done()) << "the report list did not take its steps";
        Run(3);
    }

    // The report's footer, given its height in the report's properties: the properties button
    // on the report list's one report, the footer's height typed on the general page.
    void GiveTheReportAFooter()
    {
        WorkTheReportList(
            [&](HWND list) {
                Picture(list, "report-list", "the report list with the new document's one report chosen");
            },
            IDC_REP_LIST_PROPERTIES, IDC_REP_GEN_FOOTER,
            [&](HWND sheet) {
                TypeInto(sheet, IDC_REP_GEN_FOOTER, kFooterHeight);
                Picture(sheet, "report-properties",
                        std::string("the report's properties with a footer of ") + kFooterHeight + " mm typed");
            },
            {});
    }

    // The scan report: the report list's New button, its name typed and its option cleared on
    // the general page of its properties; then it alone chosen in the list and opened.
    void AddTheScanReport()
    {
        WorkTheReportList(
            {}, IDC_REP_LIST_NEW, IDC_REP_GEN_NAME,
            [&](HWND sheet) {
                TypeInto(sheet, IDC_REP_GEN_NAME, kScanReportName);
                HWND option = FindDescendant(sheet, IDC_REP_GEN_OPTION);
                EXPECT_NE(option, nullptr);
                ::SendMessage(option, BM_CLICK, 0, 0);
                AfxPumpWaitingMessages();
                EXPECT_EQ(::SendMessage(option, BM_GETCHECK, 0, 0), BST_UNCHECKED);
                Picture(sheet, "scan-report-properties",
                        std::string("the properties of a new report named ") + kScanReportName +
                            ", its option cleared as a scan report's");
            },
            [&](HWND list) {
                auto* reports =
                    static_cast<CListBox*>(CWnd::FromHandle(FindDescendant(list, IDC_REP_LIST_REPORTS)));
                const int line = reports->FindStringExact(-1, kScanReportName);
                EXPECT_GE(line, 0) << "the list does not show the new report";
                for (int i = 0; i < reports->GetCount(); ++i)
                    reports->SetSel(i, i == line);
                ::SendMessage(list, WM_COMMAND, MAKEWPARAM(IDC_REP_LIST_REPORTS, LBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(reports->m_hWnd));
                AfxPumpWaitingMessages();
                Picture(list, "report-list-scan",
                        std::string("the report list with the new report ") + kScanReportName +
                            " chosen to be opened");
            });
    }

    int m_report = 0;
    int m_pictures = 0;
    std::set<bool> m_chooserPictured;
    bool m_selectPictured = false;
};
} // namespace

TEST_F(ReportBuilder, TheWholeReportIsBuiltAndSaved)
{
    const char* output = std::getenv("KORVOREP_BUILD_OUTPUT");
    const char* description = std::getenv("KORVOREP_BUILD_DESCRIPTION");
    if (!output || !description)
        GTEST_SKIP() << "no report asked for";
    UseKorvoCof("level0");
    ASSERT_TRUE(WriteRepCof(GetDefaultProgramFolder(), RepCofSettings()));
    ASSERT_TRUE(Start());
    Run(5);
    Frame()->SetWindowPos(nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
    Run(3);

    // A new document; its one report gets a window of its own, maximised.
    Frame()->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    Run(5);
    ASSERT_NE(Document(), nullptr);
    ASSERT_EQ(Document()->m_reports.size(), 1u);
    ASSERT_FALSE(Frame()->ReportWindowsTopmostFirst().empty()) << "the new document shows no report window";
    Frame()->MDIMaximize(Frame()->ReportWindowsTopmostFirst().at(0));
    Run(3);

    // The plant's system description, chosen in the command's file dialog.
    int asked = 0;
    SetFileDialogHook([&](FileDialogRequest& request) {
        ++asked;
        request.chosen = {description};
        return TRUE;
    });
    Frame()->SendMessage(WM_COMMAND, ID_REP_SYSTEM_DESCRIPTION, 0);
    SetFileDialogHook({});
    Run(5);
    EXPECT_EQ(asked, 1);
    ASSERT_FALSE(GetVariableSelectChooser().GetConfiguredNames().empty())
        << "the plant's system description gave no variables";

    // Every kind the choosers offer has its field; the line comes from the line tool.
    std::set<std::string> offered;
    for (const CKisRect* prototype : Document()->m_prototypes)
    {
        if (prototype && !prototype->IsLine())
            offered.insert(prototype->GetRuntimeClass()->m_lpszClassName);
    }
    std::set<std::string> placed;
    for (const Field& field : kFields)
    {
        SCOPED_TRACE(field.className);
        ASSERT_NO_FATAL_FAILURE(AddField(field));
        placed.insert(field.className);
    }
    // The page number in the footer the report's properties give it, near its right edge.
    ASSERT_NO_FATAL_FAILURE(GiveTheReportAFooter());
    {
        const COneReport& report = *Document()->GetReport(0);
        ASSERT_GT(report.m_nFooterHeight, kPageNumberSize.cy) << "the properties gave the report no footer";
        const LONG pageHeight = report.GetPageHeight();
        ASSERT_GT(pageHeight - report.m_nFooterHeight, 1082) << "the footer covers the date";
        const Field pageNumber{"CNoPage", {600, pageHeight - kPageNumberSize.cy - 6}, kPageNumberSize};
        SCOPED_TRACE(pageNumber.className);
        ASSERT_NO_FATAL_FAILURE(AddField(pageNumber));
        placed.insert(pageNumber.className);
    }
    CKorvolibView* view = View();
    ASSERT_NE(view, nullptr);
    {
        const std::size_t before = Items().size();
        view->EnsureRectVisible(RECT{kRuleFrom.x, kRuleFrom.y - 10, kRuleTo.x, kRuleTo.y + 10});
        Run(2);
        Frame()->SendMessage(WM_COMMAND, ID_REP_TOOL_LINE, 0);
        const POINT from = Client(*view, kRuleFrom.x, kRuleFrom.y);
        const POINT to = Client(*view, kRuleTo.x, kRuleTo.y);
        SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, from, MK_LBUTTON);
        SimulateMouse(view->m_hWnd, WM_MOUSEMOVE, POINT{(from.x + to.x) / 2, from.y}, MK_LBUTTON);
        SimulateMouse(view->m_hWnd, WM_MOUSEMOVE, to, MK_LBUTTON);
        SimulateMouse(view->m_hWnd, WM_LBUTTONUP, to);
        Frame()->SendMessage(WM_COMMAND, ID_REP_TOOL_LINE, 0);
        Run(2);
        ASSERT_EQ(Items().size(), before + 1) << "the line tool drew no line";
        EXPECT_TRUE(Items().back()->IsLine());
    }
    // A click beside the items ends the selection.
    view->EnsureRectVisible(RECT{0, 0, 200, 200});
    Run(2);
    SimulateClick(view->m_hWnd, Client(*view, 780, 300));
    Run(2);
    Picture(Frame()->m_hWnd, "layout-top",
            "the layout editor with the new report: the title, the trend graph of DDE_LEVEL and the control "
            "chart of OPC_LEVEL in a frame, the value fields below with their labels, the table row on its band");
    view->EnsureRectVisible(RECT{0, 700, 200, Document()->GetReport(0)->GetPageHeight()});
    Run(2);
    Picture(Frame()->m_hWnd, "layout-bottom",
            "the layout editor scrolled to the report's foot: the date, and the page number in the footer");

    // The scan report, in a window of its own, with the scan fields.
    ASSERT_NO_FATAL_FAILURE(AddTheScanReport());
    ASSERT_EQ(Document()->m_reports.size(), 2u) << "the report list added no report";
    EXPECT_EQ(Document()->GetReport(1)->m_nOption, 0);
    m_report = 1;
    ASSERT_FALSE(Frame()->ReportWindowsTopmostFirst().empty());
    Frame()->MDIMaximize(Frame()->ReportWindowsTopmostFirst().at(0));
    Run(3);
    view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetReportNumber(), 1) << "the new report has no window on top";
    for (const Field& field : kScanFields)
    {
        SCOPED_TRACE(field.className);
        ASSERT_NO_FATAL_FAILURE(AddField(field));
        placed.insert(field.className);
    }
    EXPECT_EQ(placed, offered) << "a kind the chooser offers has no field, or a field no kind";
    view->EnsureRectVisible(RECT{0, 0, 200, 200});
    Run(2);
    SimulateClick(view->m_hWnd, Client(*view, 780, 300));
    Run(2);
    Picture(Frame()->m_hWnd, "layout-scan",
            "the layout editor with the scan report: when the scan began, triggered by DDE_LEVEL leaving 0 to 5, "
            "and OPC_LEVEL 30 s later");

    // The layout editor's check of the reports finds nothing to complain about.
    Document()->m_layoutWarnings.clear();
    const int bandsPass = Document()->CheckBands(TRUE);
    const int groupsPass = Document()->CheckGroups(TRUE);
    for (const CString& warning : Document()->m_layoutWarnings)
        ADD_FAILURE() << "the report check: " << warning.GetString();
    EXPECT_TRUE(bandsPass && groupsPass);

    // Both reports print on the PDF printer into its file.
    int setups = 0;
    korvo::ui::SetPrintSetupDialogHook([&](korvo::ui::PrintSetupChoice& choice) {
        ++setups;
        EXPECT_NE(std::find(choice.printers.begin(), choice.printers.end(), CString(kPdfPrinterName)),
                  choice.printers.end());
        choice.setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
        choice.setup.output = kPdfName;
        return IDOK;
    });
    Frame()->SendMessage(WM_COMMAND, ID_REP_PRINTER_SETUP_ALL, 0);
    korvo::ui::SetPrintSetupDialogHook({});
    Run(3);
    EXPECT_EQ(setups, 1);

    // Saved under its name through the save command's file dialog.
    asked = 0;
    SetFileDialogHook([&](FileDialogRequest& request) {
        ++asked;
        request.chosen = {output};
        return TRUE;
    });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
    SetFileDialogHook({});
    Run(3);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(std::filesystem::exists(output));
    for (const std::string& box : boxes)
        ADD_FAILURE() << "the report generator said: " << box;
    const auto kinds = [&] {
        std::vector<std::string> kinds;
        for (const COneReport* report : Document()->m_reports)
        {
            kinds.push_back(report->m_strName.GetString());
            for (const CKisRect* item : report->m_items)
                kinds.push_back(std::string(item->GetRuntimeClass()->m_lpszClassName) + " " +
                                item->m_strVarName.GetString() + " " + item->m_strVarName2.GetString());
        }
        return kinds;
    };
    const std::vector<std::string> saved = kinds();
    Close();

    // A fresh program reads it back with the same fields and variables.
    ASSERT_TRUE(Start({output}));
    Run(5);
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(kinds(), saved);
}
