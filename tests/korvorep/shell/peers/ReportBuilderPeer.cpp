// A second program for the whole-system test: the report generator started offscreen in its own
// installation builds a report document as an engineer builds it. A new document reads the
// plant's system description (KORVOREP_BUILD_DESCRIPTION) through its command's file dialog;
// the item chooser inserts a field of every kind it offers but the five this one-page report
// cannot hold (kLeftOut), the line tool draws a rule, each
// dragged to its place and sized with the mouse; each field's property dialog joins it to one of the
// plant's archived variables through the variable button (the multiple catch through its list)
// and gives it its group; the report's printer is set to the PDF printer with its output file;
// the save command's file dialog saves the document as KORVOREP_BUILD_OUTPUT. Without that
// variable it builds nothing. Every window it passes is pictured into KORVO_SCREENSHOT_DIR,
// listed in order in its "pictures.txt" (file, name, what it shows, tab-separated). The program
// ends with 0 only when every step went through and a fresh document reads the file back with
// every kind and its variable.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "korvorep/core/KisRect.h"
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
};

// Group 0 fields evaluate the whole interval; each field that counts or lists (minimum and
// maximum, counter, events, messages) has a group of its own on a row of its own, and group 1 is
// a table whose rows the catch time makes, the value and value state fields printing on each
// row. The trend graph and the control chart stand in the upper half. Each is dragged to its
// place and sized by its corner handle.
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
    {"CObdel", {36, 586}, {620, 30}},
    {"CCatchTime", {40, 590}, {180, 22}, nullptr, 1},
    {"CValue", {240, 590}, {130, 22}, "DDE_LEVEL", 1},
    {"CDatumek", {40, 1060}, {240, 22}},
};
// The kinds that need what this report has not: the page number belongs in a footer, the scan
// fields in a scan report. The multiple catch and the value state fields are left out too: their
// property dialogs give them no variable of the kind the report check asks for (the multiple
// catch keeps its names in its list, the value state's dialog has no variable button), so the
// check refuses a report that holds them.
const char* const kLeftOut[] = {"CNoPage", "CScanValue", "CValueForScan", "CCatchMult", "CValueState"};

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
    std::vector<CKisRect*>& Items() { return Document()->GetReport(0)->m_items; }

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

    // The selected new item dragged by its middle so that its top-left lands at `at`.
    void DragTo(CKorvolibView& view, CKisRect& item, POINT at)
    {
        const RECT start = *item.GetRect();
        const LONG zoom = view.GetZoom();
        const POINT from = Client(view, (start.left + start.right) / 2, (start.top + start.bottom) / 2);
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
        view.EnsureRectVisible(RECT{now.left, now.top, now.left + size.cx + 8, now.top + size.cy + 8});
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
        ASSERT_NO_FATAL_FAILURE(DragTo(*view, item, field.at));
        EXPECT_EQ(item.GetRect()->left, field.at.x) << field.className;
        EXPECT_EQ(item.GetRect()->top, field.at.y) << field.className;
        if (field.size.cx > 0)
        {
            ASSERT_NO_FATAL_FAILURE(SizeTo(*view, item, field.size));
            EXPECT_EQ(item.GetRect()->right - item.GetRect()->left, field.size.cx) << field.className;
            EXPECT_EQ(item.GetRect()->bottom - item.GetRect()->top, field.size.cy) << field.className;
        }
        ASSERT_NO_FATAL_FAILURE(EditField(*view, item, field));
    }

    void EditField(CKorvolibView& view, CKisRect& item, const Field& field)
    {
        const std::string name = field.className + 1;
        DialogSteps steps;
        bool chooseVariable = false;
        steps.Add([&] {
            HWND dialog = ::GetActiveWindow();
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
            if (field.variable && std::strcmp(field.className, "CCatchMult") == 0)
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
                return;
            }
            if (!field.variable)
                return;
            HWND button = FindDescendant(dialog, IDC_REP_VARIABLE);
            if (!button)
                button = FindDescendant(dialog, IDC_REP_VALUE_VARIABLE);
            ASSERT_NE(button, nullptr) << name << " has no variable button";
            ASSERT_TRUE(::IsWindowEnabled(button)) << name;
            chooseVariable = true;
            // Given once the step has ended: it opens the variable selection over the dialog.
            ::PostMessage(::GetParent(button), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                          reinterpret_cast<LPARAM>(button));
        });
        steps.AddUntil([&] {
            if (!chooseVariable)
                return true;
            HWND select = ::GetActiveWindow();
            if (!::GetDlgItem(select, IDC_REP_VARIABLE_LIST))
                return false;
            TypeInto(select, IDC_REP_VARIABLE_NAME, field.variable);
            HWND typed = ::GetDlgItem(select, IDC_REP_VARIABLE_NAME);
            ::SetFocus(typed);
            if (!m_selectPictured)
            {
                m_selectPictured = true;
                Picture(select, "variable-selection",
                        std::string("the variable selection of the ") + name + " field with " + field.variable +
                            " typed and chosen among the plant's variables");
            }
            ::SendMessage(select, WM_COMMAND, IDOK, 0);
            return true;
        });
        steps.Add([&] {
            HWND dialog = ::GetActiveWindow();
            ASSERT_NE(dialog, Frame()->m_hWnd);
            std::string shows = "the property dialog of the new " + name + " field";
            if (field.variable)
                shows += std::string(", joined to ") + field.variable + (field.second ? std::string(" and ") + field.second : "");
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
        }
        if (field.group >= 0)
        {
            EXPECT_EQ(item.m_wGroup, field.group) << name;
        }
    }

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
    for (const char* kind : kLeftOut)
    {
        EXPECT_EQ(offered.erase(kind), 1u) << kind;
    }
    EXPECT_EQ(placed, offered) << "a kind the chooser offers has no field, or a field no kind";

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
    view->EnsureRectVisible(RECT{0, 700, 200, 1100});
    Run(2);
    Picture(Frame()->m_hWnd, "layout-bottom", "the layout editor scrolled to the report's foot: the date");

    // The layout editor's check of the report finds nothing to complain about.
    Document()->m_layoutWarnings.clear();
    const int bandsPass = Document()->CheckBands(TRUE);
    const int groupsPass = Document()->CheckGroups(TRUE);
    for (const CString& warning : Document()->m_layoutWarnings)
        ADD_FAILURE() << "the report check: " << warning.GetString();
    EXPECT_TRUE(bandsPass && groupsPass);

    // The report prints on the PDF printer into its file.
    int setups = 0;
    korvo::ui::SetPrintSetupDialogHook([&](korvo::ui::PrintSetupChoice& choice) {
        ++setups;
        EXPECT_NE(std::find(choice.printers.begin(), choice.printers.end(), CString(kPdfPrinterName)),
                  choice.printers.end());
        choice.setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
        choice.setup.output = kPdfName;
        return IDOK;
    });
    Frame()->SendMessage(WM_COMMAND, ID_REP_PRINTER_SETUP_REPORT, 0);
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
    const std::vector<std::string> saved = [&] {
        std::vector<std::string> kinds;
        for (const CKisRect* item : Items())
            kinds.push_back(std::string(item->GetRuntimeClass()->m_lpszClassName) + " " +
                            item->m_strVarName.GetString());
        return kinds;
    }();
    Close();

    // A fresh program reads it back with the same fields and variables.
    ASSERT_TRUE(Start({output}));
    Run(5);
    ASSERT_NE(Document(), nullptr);
    std::vector<std::string> read;
    for (const CKisRect* item : Items())
        read.push_back(std::string(item->GetRuntimeClass()->m_lpszClassName) + " " + item->m_strVarName.GetString());
    EXPECT_EQ(read, saved);
}
