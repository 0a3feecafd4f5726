// CKorvolibDoc: the library manager's one document, a graphic object library (.klb): its groups
// of items, the prototype of every object class (the source of new objects), the window layout
// stored with the file, and the lists of fonts and bitmaps met while a file is read (the
// objects name them by their number in the file until they are turned into table slots).
#pragma once

#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/GraphicLibraryFormat.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/Document.h"
#include "platform/ui/WinUser.h"

#include <memory>
#include <vector>

class CKisRect;
class COneLib;

class CKorvolibDoc : public CDocument, public CObjectDocumentLink
{
    DECLARE_DYNCREATE(CKorvolibDoc)
public:
    // The version every library is written in and the range read.
    static constexpr int kFileVersion = GraphicLibraryFormat::kWrittenVersion;
    static constexpr int kOldestFileVersion = GraphicLibraryFormat::kOldestVersion;
    static constexpr int kPrototypeCount = 34;
    static constexpr int kMaxStoredViews = 8;
    // The value the writer puts into the reserved word once everything else is written.
    static constexpr LONG kReservedWord = GraphicLibraryFormat::kReservedWord;
    // The views hear after a read: the first shows the first item, the others take their own
    // item again (the items they showed are gone).
    static constexpr LPARAM kHintShowFirstItem = 1;
    static constexpr LPARAM kHintRebindItem = 2;

    // A new library (InitNewLibrary).
    CKorvolibDoc();
    // Deletes the library with its working copy.
    ~CKorvolibDoc() override;
    CKorvolibDoc(const CKorvolibDoc&) = delete;
    CKorvolibDoc& operator=(const CKorvolibDoc&) = delete;

    // Writes the library in the newest layout, or reads one of versions 100 to 338: a header
    // other than "KLB" is CArchiveException(badIndex), a newer version CMyDocException with the
    // file's name; a read that fails leaves no group, font or bitmap of the file behind and
    // the program-wide file version as it was.
    void Serialize(CArchive& ar) override;
    // Reads the file; after any failure the document is a new library again (the message
    // shown unless the failure was the user's) and FALSE.
    BOOL OnOpenDocument(LPCSTR path) override;
    // With unsaved changes asks yes/no/cancel (string 61699 with the path, or string 61443 for
    // an untitled library): Yes saves (FALSE when saving failed), No goes on, Cancel stops.
    BOOL SaveModified() override;

    // The library of one group "GROUP" with one item "ITEM" at (20, 20)-(60, 60), the
    // prototypes, no stored layout.
    void InitNewLibrary();
    // A new prototype array of the 34 object classes by name; a class not registered leaves
    // its slot empty.
    void CreatePrototypes();
    // Deletes every group, every prototype and (withWorkingCopy) the working copy, and empties
    // the load-time lists.
    void DeleteLibrary(BOOL withWorkingCopy);

    // Marks in the application's tables the slots the library's objects use (bit 0) and the
    // prototypes use (bit 1); slot 0 always counts as used by objects.
    void MarkUsedFontsAndBitmaps(BOOL bitmaps, BOOL fonts);
    // Keeps the tables in step with the library: marks (for the requested tables), frees the
    // slots nothing uses and makes again the ones in use that lack their font or bitmap;
    // `recalc` lets every object and prototype recompute its metrics. `deleteAll` first drops
    // every font (the LOGFONTs stay) and every bitmap, which the upkeep then makes again.
    void PurgeFontsAndBitmaps(BOOL bitmaps, BOOL fonts, BOOL recalc, BOOL deleteAll);

    // ---- The load-time lists (CObjectDocumentLink) ----
    int AddLoadedFont(const LOGFONT& font) override;
    int AddLoadedBitmap(const char* name) override;
    void ClearLoadedFontsAndBitmaps() override;
    void AddLoadedFontSlot(const LOGFONT* font, WORD tableSlot) override;
    void AddLoadedBitmapSlot(const char* name, WORD tableSlot) override;
    CObArray* GetDocumentPages() override { return nullptr; }
    int FindTemplateParamCount(const char*) override { return -1; }
    BOOL IsProjectChangeAllowed() override { return TRUE; }
    // Every font and bitmap number of the objects of the groups, items or objects becomes the
    // table slot of that load-time entry (0xFFFF for a number the lists do not hold); the
    // load-time lists are emptied afterwards.
    void RemapFontsAndBitmaps(const CObArray& groups);
    void RemapItemFontsAndBitmaps(const CObArray& items);
    void RemapObjectFontsAndBitmaps(const CObArray& objects);

    // ---- The stored window layout ----
    void SetViewPlacement(int entry, const WINDOWPLACEMENT& placement, int group, int item);
    void SetViewScroll(int entry, POINT scroll);
    void SetFramePlacement(const WINDOWPLACEMENT& placement) { m_framePlacement = placement; }
    // Writes the layout block (no stored layout 0, the placements, views and bars) into the
    // document's file in place of the one there, when the main window stores the layout and
    // no group or item was added or removed since the file was written. Only a file of the
    // current version is touched, and only through a copy that replaces it whole; any failure
    // leaves the file as it was and is not reported.
    void RewriteLayoutBlock();

    int GetGroupCount() const { return m_pGroups->GetSize(); }
    COneLib* GetGroup(int index) const;
    CObArray& GetGroups() { return *m_pGroups; }
    CKisRect* GetPrototype(int index) const;
    // The version of the last file read (kFileVersion for a new library).
    int GetReadVersion() const { return m_nReadVersion; }

    CObArray* m_pGroups = nullptr;      // owned, with its COneLib elements
    CObArray* m_pWorkingCopy = nullptr; // owned: the organiser's copy of the groups
    CObArray* m_pPrototypes = nullptr;  // owned, kPrototypeCount entries (null for a missing class)
    WORD m_nCurrentGroup = 0;
    WORD m_nCurrentItem = 0;
    int m_bContentChanged = 0;
    int m_bStructureChanged = 0;
    LONG m_nNoStoredLayout = 1;
    WINDOWPLACEMENT m_framePlacement{};
    LONG m_nStoredViews = 0;
    WINDOWPLACEMENT m_viewPlacements[kMaxStoredViews]{};
    LONG m_viewGroups[kMaxStoredViews]{};
    LONG m_viewItems[kMaxStoredViews]{};
    POINT m_viewScroll[kMaxStoredViews]{};
    LONG m_bToolBarShown = 1;
    LONG m_bObjectBarShown = 1;
    LONG m_bStatusBarShown = 1;

private:
    void Store(CArchive& ar);
    void Load(CArchive& ar);
    void WriteLayoutFields(CArchive& ar) const;
    void ReadLayoutFields(CArchive& ar, int version);
    void ReadFontEntries(CArchive& ar, int version);
    void ReadBitmapEntries(CArchive& ar, int version);
    template <class Action> void ForEachObject(Action&& action) const;

    std::vector<std::unique_ptr<LOGFONT>> m_loadedFonts; // null for an empty entry
    CWordArray m_loadedFontSlots;
    CStringArray m_loadedBitmaps;
    CWordArray m_loadedBitmapSlots;
    int m_nReadVersion = kFileVersion;
};

// Deep copy of a group array into `target` (emptied first): 1, or 0 with `target` empty again
// when any group gives no copy.
int CloneLibraryGroups(CObArray& target, const CObArray& groups);
// Deletes every group of the array and empties it.
void DeleteLibraryGroups(CObArray& groups);
