// CCommonDialog: the base of the common dialogs (file, colour, font, folder). They are the
// toolkit's own dialogs (the folder chooser one of ours), run modal to their owner in a loop
// of ours so that the owner is disabled and hears WM_ENTERIDLE. Each has a hook that answers
// it instead of the user (tests; an application's scripted runs); on the offscreen platform a
// dialog that no hook answers is cancelled rather than shown, so nothing waits for a person.
#pragma once

#include "platform/ui/Dialog.h"

class CCommonDialog : public CDialog
{
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd* parent = nullptr);

protected:
    // The top-level window the dialog is modal to (the parent's, else the active or the main
    // window); null when there is none.
    HWND OwnerWindow() const;
};
