// CMainGrPro: the name of a recipe, edited in one field.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CMainGrPro : public CDialog
{
public:
    CMainGrPro(CWnd* parent, const char* name);

    CString m_strName;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
