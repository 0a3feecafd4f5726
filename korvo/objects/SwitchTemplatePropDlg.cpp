// The template switch's property dialog: the target among the template pages, the window title
// or caption 0 as the title, the list of texts (added, renamed in place, moved, removed), the
// looks and the shared face controls of the look being edited. OK sizes the variable slots to
// the template's parameters.
#include "korvo/objects/SwitchTemplatePropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/SwitchTargetChoice.h"
#include "lang/ids/Objects.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <utility>

// Edits a working copy of a template switch; the switch itself stays as it was while the dialog is
// open. Commands come in through OnCommand and the text list's label edits through OnNotify, and
// both change the copy, whose state UpdateControls writes back to the controls in a fixed order of
// steps. A new text takes a longer path: HandleClick adds it and notes its index in
// m_nPendingEdit, UpdateTargetAndTexts opens its label for editing, and OnEndLabelEdit stores the
// typed text and clears the index.
IMPLEMENT_DYNAMIC(CSwitchTemplatePropDlg, CProperDlg)

namespace
{
constexpr const char* kNewText = "Text";
}

CSwitchTemplatePropDlg::CSwitchTemplatePropDlg(const CSwitchTemplate& button, int mode, CWnd* parent)
    : CProperDlg(IDD_SWITCH_TEMPLATE, parent, mode, static_cast<UINT>(button.GetTypeId())),
      m_pButton(TakeWorkingCopy(button))
{}

CListCtrl* CSwitchTemplatePropDlg::TextList()
{
    return dynamic_cast<CListCtrl*>(GetDlgItem(IDC_TEMPLATE_TEXTS));
}

BOOL CSwitchTemplatePropDlg::OnInitDialog()
{
    if (CListCtrl* list = TextList())
    {
        CRect rect;
        list->GetWindowRect(&rect);
        // The column has to exist before rows are put in. Its extra width leaves room for long
        // texts: a list 200 pixels wide gets a column of 1000.
        list->InsertColumn(0, "Text", LVCFMT_LEFT, rect.Width() * 5);
    }
    return CProperDlg::OnInitDialog();
}

ButtonFaceFields CSwitchTemplatePropDlg::Face() const
{
    return CurrentFaceFields(*m_pButton, CSwitchTemplate::kButtonFrame);
}

int CSwitchTemplatePropDlg::SelectedText()
{
    CListCtrl* list = TextList();
    return list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
}

void CSwitchTemplatePropDlg::SelectText(int index)
{
    if (CListCtrl* list = TextList())
    {
        // Index -1 addresses all rows, so the old selection is cleared first and at most one row
        // is selected afterwards. The check below keeps a -1 meaning "none" from selecting every
        // row.
        list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (index >= 0)
            list->SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

void CSwitchTemplatePropDlg::UpdateControls()
{
    CSwitchTemplate& button = *m_pButton;
    // 1. One look: nothing pressed to edit.
    if (!button.HasTwoLooks())
        button.m_nFlags &= static_cast<BYTE>(~CSwitchTemplate::kPressed);
    UpdateTargetAndTexts();
    // 5. The face of the edited look; the layout only in the editor's own mode.
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    UpdateButtonFaceControls(*this, Face(), m_nEditMode);
    // 6. The looks.
    CheckDlgButton(IDC_SWITCH_TWO_LOOKS, button.HasTwoLooks());
    CheckDlgButton(IDC_PRESSED, button.IsPressed());
    EnableItem(IDC_PRESSED, button.HasTwoLooks());
    // 7. The title: caption 0 only with one look, else the title field.
    if (button.HasTwoLooks())
        button.m_nFlags &= static_cast<BYTE>(~CSwitchTemplate::kTitleFromCaption);
    // Read after the two-look rule has cleared the flag, so a switch with two looks ends up with
    // an enabled title field.
    const BOOL fromCaption = (button.m_nFlags & CSwitchTemplate::kTitleFromCaption) != 0;
    // A title typed earlier is dropped from the copy here; switching back to the field starts from
    // an empty one.
    if (fromCaption)
        button.m_windowTitle.Empty();
    CheckDlgButton(IDC_TITLE_FROM_CAPTION, fromCaption);
    EnableItem(IDC_TITLE_FROM_CAPTION, !button.HasTwoLooks());
    SetDlgItemText(IDC_WINDOW_TITLE, button.m_windowTitle);
    EnableItem(IDC_WINDOW_TITLE, !fromCaption);
}

// The library manager's build has its own form of these (korvolib/objects).
#ifndef KORVO_LIBRARY_BUILD
void CSwitchTemplatePropDlg::UpdateTargetAndTexts()
{
    CSwitchTemplate& button = *m_pButton;
    // 2. The template pages, the target selected.
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_TARGET_PAGE)))
    {
        // Unlike a list filled once at the start, this one is rebuilt at every update, and without
        // emptying it the names would pile up.
        combo->ResetContent();
        CStringArray names;
        GetDocPageNames(TRUE, names);
        for (int i = 0; i < names.GetSize(); ++i)
            combo->AddString(names.GetAt(i));
        combo->SetCurSel(combo->FindStringExact(-1, button.m_targetName));
    }
    // 3. The texts, the selected and focused one kept.
    if (CListCtrl* list = TextList())
    {
        const int remembered = list->GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED);
        int selected = -1;
        // The row remembered from before the rebuild is kept if it still exists. With 3 texts a
        // remembered 1 stays 1, while 3 or -1 falls back to 0; with no texts nothing is selected.
        if (button.m_texts.GetSize() > 0)
            selected = remembered >= 0 && remembered < button.m_texts.GetSize() ? remembered : 0;
        if (!m_bEndingLabelEdit)
        {
            list->DeleteAllItems();
            for (int i = 0; i < button.m_texts.GetSize(); ++i)
                list->InsertItem(i, button.m_texts.GetAt(i));
            SelectText(selected);
        }
        // Up and Down depend on a selection alone, not on its place: at either end of the list the
        // button stays enabled and HandleClick ignores the move.
        EnableItem(IDC_TEXT_UP, selected >= 0);
        EnableItem(IDC_TEXT_DOWN, selected >= 0);
        EnableItem(IDC_TEXT_REMOVE, selected >= 0);
        // 4. A new text is named in place at once.
        if (m_nPendingEdit >= 0 && m_nPendingEdit < list->GetItemCount())
        {
            // The label is opened after the rows are rebuilt, because deleting the rows would end
            // an edit already begun. The list needs the focus before EditLabel works.
            list->SetFocus();
            list->EditLabel(m_nPendingEdit);
        }
    }
}

BOOL CSwitchTemplatePropDlg::IsProjectControl(int)
{
    return FALSE;
}
#endif

BOOL CSwitchTemplatePropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (IsProjectControl(id))
        return TRUE;
    if (id == IDC_TARGET_PAGE)
    {
        if (HIWORD(wParam) == CBN_SELENDOK && !IsUpdatingControls())
        {
            TakeChosenTargetPage(*this, m_pButton->m_targetName);
            ControlsChanged();
        }
        return TRUE;
    }
    // A click on OK arrives with notification code 0. Other codes carrying the same id end here,
    // so that they do not close the dialog.
    if (id == IDOK && HIWORD(wParam) != 0)
        return TRUE;
    const BOOL editField = IsButtonFaceEditField(id) || id == IDC_WINDOW_TITLE;
    return RouteCommand(
        wParam, lParam, editField,
        [this](int item) {
            if (item == IDC_WINDOW_TITLE)
            {
                GetDlgItemText(IDC_WINDOW_TITLE, m_pButton->m_windowTitle);
                return TRUE;
            }
            return HandleButtonFaceEditDone(*this, Face(), item);
        },
        [this](int item) { return HandleClick(item); });
}

BOOL CSwitchTemplatePropDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && IsProjectControl(static_cast<int>(header->idFrom)))
        return TRUE;
    if (header && header->idFrom == IDC_TEMPLATE_TEXTS)
    {
        if (header->code == LVN_BEGINLABELEDIT)
        {
            *result = 0; // a label edit may always begin
            return TRUE;
        }
        if (header->code == LVN_ENDLABELEDIT)
        {
            const auto* info = reinterpret_cast<const NMLVDISPINFO*>(lParam);
            // The flag is up for the whole call, so that neither OnEndLabelEdit nor an update
            // touches the row while its editor is closing.
            m_bEndingLabelEdit = TRUE;
            OnEndLabelEdit(info->item.iItem, info->item.pszText);
            m_bEndingLabelEdit = FALSE;
            // A new text: the list shows it as typed.
            *result = info->item.pszText != nullptr;
            return TRUE;
        }
    }
    return CProperDlg::OnNotify(wParam, lParam, result);
}

void CSwitchTemplatePropDlg::OnEndLabelEdit(int index, const char* text)
{
    CSwitchTemplate& button = *m_pButton;
    if (text && index >= 0 && index < button.m_texts.GetSize())
    {
        button.m_texts.SetAt(index, text);
        if (CListCtrl* list = TextList(); list && !m_bEndingLabelEdit)
            list->SetItemText(index, 0, text);
    }
    // Cleared for a cancelled edit too, and before ControlsChanged; an update that still found the
    // index would open the label again.
    m_nPendingEdit = -1;
    ControlsChanged();
}

BOOL CSwitchTemplatePropDlg::HandleClick(int id)
{
    CSwitchTemplate& button = *m_pButton;
    const int selected = SelectedText();
    switch (id)
    {
    case IDOK:
        EndWithOk([&button] {
            // The slots follow the template's parameters: the enable slot and one each.
            if (CObjectDocumentLink* document = CSeam<CObjectDocumentLink>::Get())
            {
                // A template with 3 parameters gives 4 slots, one with none gives just the enable
                // slot. A negative count means there is nothing to size by, and the slots stay as
                // they are.
                const int params = document->FindTemplateParamCount(button.m_targetName);
                if (params >= 0)
                    button.ResizeParameterLists(params + 1);
            }
            button.m_nFlags &= static_cast<BYTE>(~CSwitchTemplate::kPressed);
        });
        return TRUE;
    case IDCANCEL:
        button.m_nFlags &= static_cast<BYTE>(~CSwitchTemplate::kPressed);
        EndDialog(0);
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        button.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_SWITCH_TWO_LOOKS:
        button.SetTwoLooks(!button.HasTwoLooks());
        return TRUE;
    case IDC_PRESSED:
        if (button.HasTwoLooks())
            button.m_nFlags ^= CSwitchTemplate::kPressed;
        return TRUE;
    case IDC_TITLE_FROM_CAPTION:
        if (!button.HasTwoLooks())
            button.m_nFlags ^= CSwitchTemplate::kTitleFromCaption;
        return TRUE;
    case IDC_TEXT_ADD:
        // The placeholder is a real text from this moment: if the label edit is cancelled, it
        // stays in the list until renamed or removed.
        button.m_texts.Add(kNewText);
        m_nPendingEdit = button.m_texts.GetSize() - 1;
        if (CListCtrl* list = TextList())
        {
            list->InsertItem(m_nPendingEdit, kNewText);
            SelectText(m_nPendingEdit);
            list->SetFocus();
        }
        return TRUE;
    case IDC_TEXT_UP:
    case IDC_TEXT_DOWN: {
        // The text changes places with its neighbour and the selection goes with it: in A, B, C
        // with B selected, Up gives B, A, C and selects row 0. Past either end nothing moves.
        const int other = id == IDC_TEXT_UP ? selected - 1 : selected + 1;
        if (selected >= 0 && other >= 0 && other < button.m_texts.GetSize())
        {
            const CString moved = button.m_texts.GetAt(selected);
            button.m_texts.SetAt(selected, button.m_texts.GetAt(other));
            button.m_texts.SetAt(other, moved);
            SelectText(other);
        }
        m_nPendingEdit = -1;
        if (CListCtrl* list = TextList())
            list->SetFocus();
        return TRUE;
    }
    case IDC_TEXT_REMOVE:
        if (selected >= 0 && selected < button.m_texts.GetSize())
        {
            // After the removal the same index names the following text. Removing row 2 of 3
            // selects row 1, and removing the sole text gives -1, which clears the selection.
            button.m_texts.RemoveAt(selected);
            // The last one gone: the one before it.
            SelectText(selected < button.m_texts.GetSize() ? selected : selected - 1);
        }
        m_nPendingEdit = -1;
        if (CListCtrl* list = TextList())
            list->SetFocus();
        return TRUE;
    default:
        return HandleButtonFaceClick(*this, Face(), id);
    }
}
