// CProperDlg: the base of the property dialogs of graphic objects and of the line item. The
// dialog edits a working copy of the object, which the derived dialog makes with TakeWorkingCopy
// and this base owns;
// the caller copies it back into the object only when the dialog ends with OK. InstanceWnd is
// the preview pane (control 2109), which paints the working copy as the object would look.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/Static.h"

#include <functional>
#include <memory>

class CDC;
class CKisRect;

// Tells the edit field of `dialog` that has the focus that it lost it (EN_KILLFOCUS), so that
// the dialog takes its value before something else moves; nothing when the focus is elsewhere.
void CommitFocusedEdit(CWnd* dialog);

// The preview pane: a static control whose painting comes to its dialog's DrawPreview.
class InstanceWnd : public CStatic
{
    DECLARE_DYNAMIC(InstanceWnd)
public:
    InstanceWnd() = default;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CProperDlg : public CDialog
{
    DECLARE_DYNAMIC(CProperDlg)
public:
    // `titleId` 0 keeps the title of the dialog resource.
    CProperDlg(UINT templateId, CWnd* parent, int editMode, UINT titleId);
    // The pane lets go of its control before the dialog goes.
    ~CProperDlg() override;

    // Attaches the pane, fills the controls, sets the title (the object's name and the
    // properties suffix) and, while the open project may not be changed, disables OK.
    BOOL OnInitDialog() override;

    // Draws the working copy into `rect` of `dc`: the plain form draws a clone of
    // GetWorkingCopy given that rectangle, at origin (0, 0), with both pass-through values 0.
    virtual void DrawPreview(CDC* dc, const RECT& rect);
    // Fills the controls from the working copy and enables or disables them.
    virtual void UpdateControls();

    // Paints the preview after a change of the working copy: the pane's rectangle in the
    // dialog's client coordinates is filled light grey and DrawPreview draws into it.
    void PaintPreview(CDC* dc);
    // The same on a client context of the dialog.
    void PaintPreview();
    // The working copy, which the caller takes after OK.
    CKisRect* GetEditedObject() { return GetWorkingCopy(); }

    InstanceWnd m_preview;
    int m_nEditMode = 0;
    UINT m_nTitleId = 0;

protected:
    // Makes the working copy, a clone of the object the dialog edits, which the dialog owns; the
    // derived dialog keeps the typed pointer it returns.
    template <class T> T* TakeWorkingCopy(const T& object)
    {
        T* copy = static_cast<T*>(object.Clone());
        m_workingCopy.reset(copy);
        return copy;
    }
    // The object the plain preview draws: the working copy (none before one is taken).
    virtual CKisRect* GetWorkingCopy();
    // The preview of objects whose drawing depends on their size: the clone is given the
    // rectangle, recomputes its metrics and is drawn at origin (0, 0).
    void DrawPreviewWithMetrics(CDC* dc, const RECT& rect);

    // What every handled command ends with: the controls filled again and the preview painted.
    void ControlsChanged();
    // Enables or disables a control of the dialog; nothing for a control it does not have.
    void EnableItem(int id, BOOL on);
    // The OnCommand of a dialog whose controls are edit fields and buttons: an edit field
    // (`editField` tells whether the command's control is one) takes its text only when it
    // loses the focus, and not while UpdateControls fills it (`editDone`); its other
    // notifications are not handled. Any other control acts on a click (`click`). A command
    // these handle (TRUE) ends with ControlsChanged; the rest goes to the class library's
    // dialog.
    BOOL RouteCommand(WPARAM wParam, LPARAM lParam, BOOL editField, const std::function<BOOL(int)>& editDone,
                      const std::function<BOOL(int)>& click);
    // OK: the edit field that has the focus is taken first, as when it loses the focus;
    // `beforeEnd` (where given) runs then, and the dialog ends with 1. Nothing happens while OK
    // is disabled (a locked project).
    void EndWithOk(const std::function<void()>& beforeEnd = {});
    // Cancel ends the dialog with 0.
    void EndWithCancel();
    void CommitFocusedEdit() { ::CommitFocusedEdit(this); }
    // FALSE while OK is disabled (a project that may not be changed): Enter must not end the
    // dialog with OK either.
    BOOL IsOkAllowed() const;
    // TRUE while UpdateControls runs: a field that loses the focus because it was disabled
    // there is not taken again.
    BOOL IsUpdatingControls() const { return m_updating; }

private:
    BOOL m_updating = FALSE;
    std::unique_ptr<CKisRect> m_workingCopy;
};
