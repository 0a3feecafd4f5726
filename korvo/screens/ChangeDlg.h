// CChangeDlg: the operator confirms a value change and types a comment for it. The three
// texts above the comment are the variable's title, the old value and the new value.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CChangeDlg : public CDialog
{
public:
    CChangeDlg(CWnd* parent, const char* text1, const char* text2, const char* text3);

    CWnd* m_pParent = nullptr;
    // The first text until OK, then the comment typed.
    CString m_strResult;
    CString m_strText2;
    CString m_strText3;

    // The comment keeps at most this many characters (a character is never split).
    static constexpr int kCommentLength = 63;

    // The comment field's text cut to kCommentLength characters.
    static CString ReadComment(CWnd& dialog);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
