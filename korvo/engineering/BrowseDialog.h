// CBrowseDialog: the modeless window from which the engineer picks a process variable for a
// name field of a variable page: the configuration tree (its own expanded flags) and a button
// that clears the field. A double click on a variable writes its name into the page's focused
// name field. The window deletes itself when it is destroyed and then leaves the sheet.
#pragma once

#include "korvo/engineering/KorvoMultiTab.h"

#include "platform/ui/Dialog.h"

class CStationSheet;
class CStationSheetPage;

class CBrowseDialog : public CDialog
{
public:
    static constexpr UINT kTemplateId = 665;
    static constexpr int kMinWidth = 200;
    static constexpr int kMinHeight = 350;
    static constexpr int kMargin = 7;

    // Creates the window at once, owned by the sheet; the sheet keeps the pointer.
    CBrowseDialog(CStationSheet* sheet, CObArray* stations);

    CKorvoMultiTab& GetTree() { return m_tree; }
    // Opens the tree down to the variable of exactly that name.
    void SelectVariable(const char* name);

    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnOK() override {}
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()

private:
    CStationSheet* m_pSheet;
    CObArray* m_pStations;
    CKorvoMultiTab m_tree;
    BOOL m_bInitialised = FALSE;
};

// Writes a picked name into the page's focused name field and into the variable's text that
// field edits (an empty name clears it); any other field changes nothing.
void PutPickedName(CStationSheetPage* page, const char* name);
