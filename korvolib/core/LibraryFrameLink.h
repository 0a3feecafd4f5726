// What the library document and the item editor reach of the library manager's main window:
// the current library document, the copy of the window layout into the document before a save,
// the commands posted to the window, the status bar panes and the editor options. Neutral
// (nothing stored, nothing posted) until the main window installs its link.
#pragma once

#include "platform/base/Seam.h"
#include "platform/base/Types.h"

class CFrameWnd;
class CKorvolibDoc;
class CView;

class CLibraryFrameLink
{
public:
    // Commands the document posts to the main window after a read: restore the stored window
    // layout, and offer to save an older file in the current form.
    static constexpr UINT kRestoreLayoutCommand = 2120;
    static constexpr UINT kOfferResaveCommand = 2121;

    virtual ~CLibraryFrameLink() = default;
    // The library document the main window works on (null: none).
    virtual void SetCurrentDocument(CKorvolibDoc* /*document*/) {}
    // Copies the main window's and the item windows' placements into the document.
    virtual void StoreLayout(CKorvolibDoc& /*document*/) {}
    virtual void PostCommand(UINT /*command*/) {}
    // The main window's option to store the window layout in the library file.
    virtual BOOL IsLayoutStored() { return FALSE; }
    // A status bar pane of the main window by its id (500, 501).
    virtual void SetPaneText(UINT /*pane*/, const char* /*text*/) {}
    // The item editor's options: dotted group marks, resizable groups, scaled group members,
    // thick group marks (the main window's defaults until it installs its link).
    virtual void GetEditorOptions(LONG options[4]) const
    {
        options[0] = 1;
        options[1] = 1;
        options[2] = 1;
        options[3] = 0;
    }
    // An item window's frame keeps its view.
    virtual void RegisterView(CFrameWnd* /*frame*/, CView* /*view*/) {}
};

// The installed link, else a neutral one (Get never answers null). The program's state reset
// puts the neutral one back.
template <> CSeam<CLibraryFrameLink>::Slot CSeam<CLibraryFrameLink>::s_slot;
