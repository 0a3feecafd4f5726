// The static bitmap's property dialog.
#include "korvo/objects/detail/StaBitPropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Edits a clone of the static bitmap, so the original is not touched while the dialog is open.
// Clicks and the typed file name change the clone, and UpdateControls writes its fields back to
// the controls. OnCommand sends the file name field to TakeBitmapName and other ids to
// HandleClick.
IMPLEMENT_DYNAMIC(CStaBitPropDlg, CProperDlg)

CStaBitPropDlg::CStaBitPropDlg(const CStaBit& bitmap, int mode, CWnd* parent)
    : CProperDlg(IDD_STATIC_BITMAP, parent, mode, static_cast<UINT>(bitmap.GetTypeId())),
      m_pBitmap(static_cast<CStaBit*>(bitmap.Clone()))
{}

// The clone made in the constructor belongs to the dialog, so a pointer from GetWorkingCopy must
// not be used after the dialog is gone.
CStaBitPropDlg::~CStaBitPropDlg()
{
    delete m_pBitmap;
}

CKisRect* CStaBitPropDlg::GetWorkingCopy()
{
    return m_pBitmap;
}

void CStaBitPropDlg::UpdateControls()
{
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckDlgButton(IDC_BITMAP_TRANSPARENT, m_pBitmap->m_bTransparent != 0);
    SetDlgItemText(IDC_BITMAP_FILE, GetAppBitmapName(m_pBitmap->m_nBitmap));
    EnableItem(IDC_BITMAP_TRANSPARENT_COLOR, m_pBitmap->m_bTransparent != 0);
}

void CStaBitPropDlg::TakeBitmapName(const CString& name)
{
    // An unchanged name keeps the present number and adds nothing to the bitmap table.
    if (name != GetAppBitmapName(m_pBitmap->m_nBitmap))
        m_pBitmap->m_nBitmap = static_cast<WORD>(AddAppBitmap(name));
}

BOOL CStaBitPropDlg::HandleClick(int id)
{
    CStaBit& bitmap = *m_pBitmap;
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        bitmap.EditLayoutFlags(this, 1);
        return TRUE;
    case IDC_BITMAP_TRANSPARENT:
        bitmap.m_bTransparent = bitmap.m_bTransparent ? 0 : 1;
        return TRUE;
    case IDC_BITMAP_TRANSPARENT_COLOR:
        PickColor(this, bitmap.m_crKey);
        // The top byte must stay zero, since the stored form puts the transparent field's low byte
        // there.
        bitmap.m_crKey &= 0x00FFFFFF;
        return TRUE;
    case IDC_BROWSE_BITMAP: {
        // The picker works on a local copy, so cancelling leaves the bitmap number alone.
        CString name = GetAppBitmapName(bitmap.m_nBitmap);
        if (PickBitmapFile(this, name))
            TakeBitmapName(name);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CStaBitPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, LOWORD(wParam) == IDC_BITMAP_FILE,
        [this](int) {
            CString name;
            GetDlgItemText(IDC_BITMAP_FILE, name);
            TakeBitmapName(name);
            return TRUE;
        },
        [this](int item) { return HandleClick(item); });
}
