// CEditEx: an edit control that tells its subclasses when it loses the focus and when Enter or
// Escape is pressed in it.
#pragma once

#include "platform/ui/Edit.h"

class CEditEx : public CEdit
{
public:
    virtual void OnLeave() {}
    virtual void OnEnterKey() {}
    virtual void OnEscapeKey() {}

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnKillFocus(CWnd* newWnd);
    DECLARE_MESSAGE_MAP()
};
