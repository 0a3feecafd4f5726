/*
 * Takes the comment of a new version, switching OK on or off through a data exchange at each edit,
 * and stores the trimmed text in the gateway when OK is accepted.
 */
#include "korvo/repository/ConfDBNewVersion.h"

#include "korvo/repository/ConfDatabase.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

BEGIN_MESSAGE_MAP(CConfDBNewVersion, CDialog)
ON_EN_CHANGE(IDC_CONFDB_NEW_VERSION_COMMENT, OnTextChanged)
END_MESSAGE_MAP()

CConfDBNewVersion::CConfDBNewVersion(CConfDatabase* db, CWnd* parent)
    : CDialog(IDD_CONFDB_NEW_VERSION, parent), m_pDatabase(db)
{}

BOOL CConfDBNewVersion::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_CONFDB_NEW_VERSION_COMMENT, EM_LIMITTEXT, kCommentLimit, 0);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    return TRUE;
}

void CConfDBNewVersion::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    if (dx->m_bSaveAndValidate)
        return;
    CString text;
    GetDlgItemText(IDC_CONFDB_NEW_VERSION_COMMENT, text);
    GetDlgItem(IDOK)->EnableWindow(!text.IsEmpty());
}

void CConfDBNewVersion::OnTextChanged()
{
    // FALSE selects the direction towards the controls; with TRUE, DoDataExchange would return
    // before it updates OK.
    UpdateData(FALSE);
}

void CConfDBNewVersion::OnOK()
{
    CString comment;
    GetDlgItemText(IDC_CONFDB_NEW_VERSION_COMMENT, comment);
    comment.Trim();
    // The button's state follows the untrimmed text, so a comment of spaces alone gets this far
    // and is stopped here.
    if (comment.IsEmpty())
    {
        AfxMessageBox(IDP_CONFDB_TEXT_MISSING, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_pDatabase->versionComment = comment;
    EndDialog(IDOK);
}
