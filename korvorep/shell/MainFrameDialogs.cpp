// The main window's commands that open something: the item chooser, the system description
// (choosing it and reading it), the converted document's save question, the window and editor
// options, the report check, the variable validity dialog and the archive database settings.
#include "korvorep/shell/MainFrame.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/ReportViewLink.h"
#include "korvorep/core/SystemDescriptionReader.h"
#include "korvorep/core/VariableValidityDlg.h"
#include "korvorep/shell/ArchDbsOptionSheet.h"
#include "korvorep/shell/EditOption.h"
#include "korvorep/shell/ItemChooserWnd.h"
#include "korvorep/shell/LayoutOptionsDlg.h"
#include "korvorep/shell/ReportCheckDlg.h"
#include "korvorep/shell/ShellSeams.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// The place of a chooser as a pixel offset from the top left corner of the frame's client area,
// with the flag handed to its Open.
struct ChooserPlace
{
    int x;
    int y;
    BOOL dynamic;
};

ChooserPlace PlaceOf(UINT id)
{
    switch (id)
    {
    case ID_REP_CHOOSE_DYNAMIC:
        return {220, 25, TRUE};
    case ID_REP_CHOOSE_STATIC:
        return {244, 25, FALSE};
    case ID_REP_CHOOSE_DYNAMIC_MENU:
        return {145, 1, TRUE};
    default:
        return {145, 1, FALSE};
    }
}
} // namespace

void CMainFrame::OnChooseItem(UINT id)
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document)
        return;
    // The old chooser goes before the new one is stored: its closing callback sets m_pItemChooser
    // to null, and running later it would wipe out the pointer to the new chooser.
    if (m_pItemChooser && ::IsWindow(m_pItemChooser->m_hWnd))
        m_pItemChooser->DestroyWindow();
    const ChooserPlace place = PlaceOf(id);
    CRect client;
    GetClientRect(&client);
    CPoint origin(client.left, client.top);
    // The chooser is placed in screen coordinates, so both corners are converted. With the client
    // area's corner at (100, 80) on screen, ID_REP_CHOOSE_STATIC gives (344, 105).
    ClientToScreen(&origin);
    CPoint bottom(client.left, client.bottom);
    ClientToScreen(&bottom);
    // The first callback looks up the active child window when an item is picked, not when the
    // chooser opens; with no report window active then, nothing is inserted.
    auto* chooser = new CItemChooserWnd(
        [this](int prototype) {
            CMDIChildWnd* child = MDIGetActive();
            if (auto* view = child ? dynamic_cast<ReportViewLink*>(child->GetActiveView()) : nullptr)
                view->InsertNewItem(prototype);
        },
        [this] { m_pItemChooser = nullptr; });
    // Stored before Open so that the closing callback, should it run inside Open, has the last
    // word and leaves null.
    m_pItemChooser = chooser;
    // A chooser whose window cannot be made has deleted itself (and said so).
    chooser->Open(this, CPoint(origin.x + place.x, origin.y + place.y), bottom.y, document->m_prototypes,
                  place.dynamic);
}

// ---- the system description

void CMainFrame::OnReadSystemDescription()
{
    // Before the document exists the reading waits for it.
    if (!GetReportDocument())
    {
        m_bSystemDescriptionPending = TRUE;
        return;
    }
    ReadSystemDescriptionNow();
}

void CMainFrame::ReadSystemDescriptionNow()
{
    // Cleared ahead of the tests below, so a document that names no description also ends the
    // waiting.
    m_bSystemDescriptionPending = FALSE;
    CKorvolibDoc* document = GetReportDocument();
    if (!document || document->m_strSystemDescription.IsEmpty())
        return;
    const CString file = document->GetSystemDescriptionFile();
    if (SystemDescriptionReader* reader = CSeam<SystemDescriptionReader>::Get())
        reader->Read(*this, file);
    else
        ReadSystemDescriptionFile(file, m_variables);
}

void CMainFrame::OnChooseSystemDescription()
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document)
        return;
    CString filter;
    filter.LoadString(IDS_REP_KSF_FILTER);
    CString title;
    title.LoadString(IDS_REP_KSF_TITLE);
    CFileDialog dialog(TRUE, "ksf", document->GetSystemDescriptionFile(),
                       OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, filter, this);
    // The dialog structure keeps only a pointer to the title, so the string has to live until
    // DoModal returns.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return;
    // The new path must be in the document before the reading, which asks the document for the
    // file and does nothing while the path is empty.
    document->m_strSystemDescription = dialog.GetPathName();
    ReadSystemDescriptionNow();
    document->m_nLayoutModified = 1;
}

void CMainFrame::OnOfferSaveConverted()
{
    CKorvolibDoc* document = GetReportDocument();
    if (document && AfxMessageBox(IDP_REP_SAVE_CONVERTED, MB_YESNO | MB_ICONQUESTION) == IDYES)
        document->DoFileSave();
}

// ---- options

void CMainFrame::OnWindowOptions()
{
    CKorvolibDoc* document = GetReportDocument();
    // Without a document the unit starts at 0 and the choice made for it is dropped; the
    // keep-layout choice belongs to the frame and is taken either way.
    CLayoutOptionsDlg dialog(this, m_nKeepLayout, document ? document->m_nUnit : 0);
    if (dialog.DoModal() != IDOK)
        return;
    m_nKeepLayout = dialog.m_keepLayout;
    if (document)
    {
        document->m_nUnit = dialog.m_unit;
        document->PropagateUnit();
    }
    WriteSettings();
}

void CMainFrame::OnArchiveDatabase()
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document)
        return;
    CArchDbsOptionSheet sheet(this, document->m_strDataSource, document->m_strUser, document->m_archive);
    if (sheet.DoModal() != IDOK)
        return;
    sheet.TakeInto(*document);
}

void CMainFrame::OnEditorOptions()
{
    // The dialog's (a, b, c, d): the two switches are options 2 and 3, the three-way choice
    // options 1 and 4.
    CEditOption dialog(this, m_editorOptions[1], m_editorOptions[0], m_editorOptions[2], m_editorOptions[3]);
    if (dialog.DoModal() != IDOK)
        return;
    // Written back crosswise, mirroring the constructor call: a belongs to entry 1 and b to entry
    // 0. Options {1, 0, 1, 0} open with a = 0 and b = 1, and an unchanged OK gives the same four
    // back.
    m_editorOptions[0] = dialog.m_b;
    m_editorOptions[1] = dialog.m_a;
    m_editorOptions[2] = dialog.m_c;
    m_editorOptions[3] = dialog.m_d;
    WriteSettings();
    if (CKorvolibDoc* document = GetReportDocument())
        document->UpdateAllViews(nullptr);
}

// ---- the report check

void CMainFrame::OnReportCheck()
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document || (m_pCheckDialog && ::IsWindow(m_pCheckDialog->m_hWnd)))
        return;
    // The groups are built and checked only once the bands pass; a failed band check goes straight
    // to the warnings window.
    bool passes = document->CheckBands(TRUE) != 0;
    if (passes)
    {
        document->BuildGroups();
        passes = document->CheckGroups(TRUE) != 0;
    }
    if (passes)
    {
        AfxMessageBox(IDP_REP_CHECK_PASSED, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The document is looked up again when the callback runs, since the one checked here may be
    // gone by then.
    auto* dialog = new CReportCheckDlg(document->m_layoutWarnings, [this] {
        m_pCheckDialog = nullptr;
        if (CKorvolibDoc* current = GetReportDocument())
            current->m_layoutWarnings.clear();
    });
    // A dialog that cannot be created is deleted here, and m_pCheckDialog is set only after
    // success, so it does not point to the deleted one.
    if (!dialog->Create(this))
    {
        delete dialog;
        document->m_layoutWarnings.clear();
        return;
    }
    m_pCheckDialog = dialog;
    dialog->ShowWindow(SW_SHOW);
}

void CMainFrame::OnVariableValidity()
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document)
        return;
    // Both the installed dialog and the built-in one report through this result; anything but IDOK
    // leaves the document unmarked.
    int result = IDCANCEL;
    if (VariableValidityDialog* installed = CSeam<VariableValidityDialog>::Get())
        result = installed->Run(*this);
    else
    {
        CVariableValidityDlg dialog(m_variables, this);
        result = static_cast<int>(dialog.DoModal());
    }
    if (result == IDOK)
        document->m_nLayoutModified = 1;
}
