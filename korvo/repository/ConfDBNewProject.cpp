/*
 * Collects three texts and the keep-identifiers choice for a new project and hands them to the
 * gateway. Each edit in a text field runs a data exchange towards the controls, which decides
 * afresh whether OK is available. OK reads the controls directly, trims the texts, and either
 * stores all four values or leaves the gateway untouched.
 */
#include "korvo/repository/ConfDBNewProject.h"

#include "korvo/repository/ConfDatabase.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

namespace
{
constexpr int kTexts[] = {IDC_CONFDB_PROJECT_NAME, IDC_CONFDB_PROJECT_COMMENT, IDC_CONFDB_VERSION_COMMENT};
} // namespace

BEGIN_MESSAGE_MAP(CConfDBNewProject, CDialog)
ON_EN_CHANGE(IDC_CONFDB_PROJECT_NAME, OnTextChanged)
ON_EN_CHANGE(IDC_CONFDB_PROJECT_COMMENT, OnTextChanged)
ON_EN_CHANGE(IDC_CONFDB_VERSION_COMMENT, OnTextChanged)
END_MESSAGE_MAP()

CConfDBNewProject::CConfDBNewProject(CConfDatabase* db, CWnd* parent)
    : CDialog(IDD_CONFDB_NEW_PROJECT, parent), m_pDatabase(db)
{}

BOOL CConfDBNewProject::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_CONFDB_PROJECT_NAME, EM_LIMITTEXT, kNameLimit, 0);
    SendDlgItemMessage(IDC_CONFDB_PROJECT_COMMENT, EM_LIMITTEXT, kCommentLimit, 0);
    SendDlgItemMessage(IDC_CONFDB_VERSION_COMMENT, EM_LIMITTEXT, kCommentLimit, 0);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    return TRUE;
}

void CConfDBNewProject::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    if (dx->m_bSaveAndValidate)
        return;
    BOOL typed = TRUE;
    for (int id : kTexts)
    {
        CString text;
        GetDlgItemText(id, text);
        // Blanks count as typed here: a name of three spaces enables OK, and OnOK then refuses it
        // after trimming.
        typed = typed && !text.IsEmpty();
    }
    GetDlgItem(IDOK)->EnableWindow(typed);
    // Runs on each edit too, so a box ticked before a further keystroke in a text field is cleared
    // again.
    CheckDlgButton(IDC_CONFDB_KEEP_IDS, BST_UNCHECKED);
}

void CConfDBNewProject::OnTextChanged()
{
    UpdateData(FALSE);
}

void CConfDBNewProject::OnOK()
{
    CString name, projectComment, versionComment;
    GetDlgItemText(IDC_CONFDB_PROJECT_NAME, name);
    GetDlgItemText(IDC_CONFDB_PROJECT_COMMENT, projectComment);
    GetDlgItemText(IDC_CONFDB_VERSION_COMMENT, versionComment);
    name.Trim();
    projectComment.Trim();
    versionComment.Trim();
    if (name.IsEmpty() || projectComment.IsEmpty() || versionComment.IsEmpty())
    {
        // The dialog stays open with the texts as typed, since the trimmed copies are not written
        // back to the controls.
        AfxMessageBox(IDP_CONFDB_TEXT_MISSING, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_pDatabase->projectComment = projectComment;
    m_pDatabase->newProjectName = name;
    m_pDatabase->versionComment = versionComment;
    m_pDatabase->keepIds = IsDlgButtonChecked(IDC_CONFDB_KEEP_IDS) == BST_CHECKED;
    EndDialog(IDOK);
}
