// The value change dialog and the comment it returns.
#include "korvo/screens/ChangeDlg.h"

#include "lang/Resource.h"

#include "platform/ui/StandardIds.h"

namespace
{
// The first `count` characters of UTF-8 text.
CString FirstCharacters(const CString& text, int count)
{
    const char* p = text;
    int length = 0;
    int characters = 0;
    while (p[length] != '\0')
    {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so any other byte starts one.
        if ((static_cast<unsigned char>(p[length]) & 0xC0) != 0x80)
        {
            // Stopping at the start of the next character keeps all bytes of the last one: with
            // count 1, the bytes C3 A9 61 give length 2.
            if (characters == count)
                break;
            ++characters;
        }
        ++length;
    }
    return text.Left(length);
}
} // namespace

CChangeDlg::CChangeDlg(CWnd* parent, const char* text1, const char* text2, const char* text3)
    : CDialog(IDD_CHANGE_VALUE, parent), m_pParent(parent), m_strResult(text1), m_strText2(text2),
      m_strText3(text3)
{}

// Takes any dialog that has the comment control, which lets CArchTextDlg share the same limit.
CString CChangeDlg::ReadComment(CWnd& dialog)
{
    CString text;
    dialog.GetDlgItemText(IDC_CHANGE_COMMENT, text);
    return FirstCharacters(text, kCommentLength);
}

BOOL CChangeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_CHANGE_TEXT1, m_strResult);
    SetDlgItemText(IDC_CHANGE_TEXT2, m_strText2);
    SetDlgItemText(IDC_CHANGE_TEXT3, m_strText3);
    return TRUE;
}

BOOL CChangeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDOK:
        // Replaces the first text only on OK. After Cancel m_strResult still holds that text, so
        // the caller must check the dialog's result before using it.
        m_strResult = ReadComment(*this);
        EndDialog(IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(IDCANCEL);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}
