// A configuration database gateway for tests: every step is recorded by name in the list it
// is given, named steps fail, and connections and dialogs answer as told.
#pragma once

#include "korvo/model/Station.h"
#include "korvo/project/ConfigurationGateway.h"
#include "korvo/screens/OnePage.h"

#include "platform/ui/MessageBox.h"

#include <set>
#include <string>
#include <vector>

namespace korvo::test
{
// Stands in for the configuration database so that a test can check which steps run, in what
// order, and how the caller reacts when one fails. Steps that can fail pass through Step, which
// appends a name to the caller's list and looks it up in `failing`; the void steps just append
// theirs. Connect takes its answers from a queue instead, and both dialogs return dialogAnswer.
// The loads of stations, pages and bitmaps put one recognisable entry into the caller's
// containers, so a test can tell database content from other content.
class FakeGateway : public ConfigurationGateway
{
public:
    // Held by reference, so the list must outlive the gateway.
    std::vector<std::string>& calls;
    // Holds names exactly as given to Step, such as "LoadKSF"; "Connect" or "Release" has no
    // effect here, because those calls bypass Step.
    std::set<std::string> failing;
    std::vector<BOOL> connectResults; // the answers to the next connections; then TRUE
    BOOL openVersion = FALSE;
    CString connectUser;
    int dialogAnswer = IDOK;

    explicit FakeGateway(std::vector<std::string>& log) : calls(log) {}

    BOOL Step(const std::string& name)
    {
        // Recorded before the answer is chosen, so a failing step appears in the list too.
        calls.push_back(name);
        return failing.count(name) ? FALSE : TRUE;
    }
    BOOL Connect(BOOL prompt) override
    {
        calls.push_back(prompt ? "Prompt" : "Connect");
        // With {FALSE, TRUE} queued, the first call fails, the second succeeds, and the third
        // finds the queue empty and succeeds.
        if (connectResults.empty())
            return TRUE;
        const BOOL result = connectResults.front();
        connectResults.erase(connectResults.begin());
        return result;
    }
    BOOL ReadConnectString(int) override { return Step("ReadConnectString"); }
    void WriteConnectString(int) override { calls.push_back("WriteConnectString"); }
    void CloseConnection() override { calls.push_back("Close"); }
    void Reset() override { calls.push_back("Reset"); }
    CString GetConnectUser() const override { return connectUser; }
    // The same override serves two phases; the inherited m_committing picks the name, so a test
    // can fail "Commit" alone.
    BOOL ProjectAndVersionStep() override { return Step(m_committing ? "Commit" : "ProjectAndVersion"); }
    void ReleaseVersion() override { calls.push_back("Release"); }
    BOOL RenameStep() override { return Step("Rename"); }
    BOOL ReadSysTable() override { return Step("SysTable"); }
    BOOL LoadKSF(CObArray& stations, CObArray&) override
    {
        auto* station = new CStation;
        station->StationName = "DBST";
        // Added before Step decides, so even a failing load leaves this station in the array.
        stations.Add(station);
        return Step("LoadKSF");
    }
    BOOL LoadBitmaps(CStringArray& names, CWordArray& map) override
    {
        names.Add("\\b.bmp");
        map.Add(0xFFFF);
        return Step("LoadBitmaps");
    }
    BOOL LoadSettings() override { return Step("LoadSettings"); }
    BOOL LoadFonts(std::vector<std::unique_ptr<LOGFONT>>&, CWordArray&) override { return Step("LoadFonts"); }
    BOOL LoadSound() override { return Step("LoadSound"); }
    BOOL LoadObjects(CObArray&, CObArray& pages, CObArray&, CObArray&, CMapStringToOb&, CObArray&) override
    {
        auto* page = new COnePage;
        page->m_strName = "DB";
        pages.Add(page);
        return Step("LoadObjects");
    }
    BOOL LoadApplications() override { return Step("LoadApplications"); }
    BOOL SaveKSF(const CObArray&, const CObArray&) override { return Step("SaveKSF"); }
    BOOL SaveObjects(const CObArray&, const CObArray& pages, const CObArray&, const CObArray&,
                     const CMapStringToOb&, const CObArray&) override
    {
        savedPages = pages.GetSize();
        return Step("SaveObjects");
    }
    BOOL SaveApplications() override { return Step("SaveApplications"); }
    BOOL SaveBitmaps() override { return Step("SaveBitmaps"); }
    BOOL SaveSettings() override { return Step("SaveSettings"); }
    BOOL SaveFonts() override { return Step("SaveFonts"); }
    BOOL SaveSound() override { return Step("SaveSound"); }
    BOOL SaveObjectList() override { return Step("SaveObjectList"); }
    int AskNewVersion() override { return dialogAnswer; }
    int AskNewProject() override { return dialogAnswer; }
    BOOL HasOpenVersionToConfirm() const override { return openVersion; }
    void RestorePreviousSelection() override { calls.push_back("RestorePrevious"); }
    void ProgressStart(int, int, int) override {}
    void ProgressText(UINT) override {}
    void ProgressStep() override {}
    void ProgressHide() override {}

    // Stays -1 until SaveObjects runs, which tells "not saved" from a save of 0 pages.
    int savedPages = -1;
};
} // namespace korvo::test
