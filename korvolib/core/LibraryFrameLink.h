// What the library document and the item editor reach of the library manager's main window:
// the current library document, the copy of the window layout into the document before a save,
// and the commands posted to the window. Neutral (nothing stored, nothing posted) until the
// main window installs its link.
#pragma once

#include "platform/base/Types.h"

class CKorvolibDoc;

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
};

// The installed link, or a neutral one (never null). The program's state reset puts the
// neutral one back.
CLibraryFrameLink& GetLibraryFrameLink();
void SetLibraryFrameLink(CLibraryFrameLink* link);
