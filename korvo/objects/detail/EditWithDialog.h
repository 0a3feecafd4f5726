// EditWithDialog: an object's EditProperties by its property dialog.
#pragma once

class CWnd;

// Runs `Dialog` (a CProperDlg made from the object, the mode and the parent window, which
// works on a clone of the object) modally. A nonzero result is OK: the object takes the
// dialog's working copy (CopyFrom) and the result is 1; otherwise the object stays as it was
// and the result is 0.
template <class Dialog, class Object> int EditWithDialog(Object& object, CWnd* parent, int mode)
{
    Dialog dialog(object, mode, parent);
    if (dialog.DoModal() <= 0)
        return 0;
    object.CopyFrom(dialog.GetEditedObject());
    return 1;
}
