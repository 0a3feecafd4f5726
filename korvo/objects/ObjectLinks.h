// What graphic objects reach of the program above them: the application with its font and
// bitmap tables, its pattern brush and its main window's memory device context and paint
// region; the open project document with its load-time font and bitmap lists, its pages and
// its change lock; and the variable join dialog. Each side installs its link at start (the
// application, the document when it becomes the current one, the engineering dialogs) as a
// seam of its own; objects use the free functions below, which answer neutrally while a side
// is missing.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

#include <memory>

class CBrush;
class CDC;
class CFont;
class CFontBitmapTables;
class CKisRect;
class CObArray;
class COnePage;
class CRgn;
class CWnd;

// The application and its main window.
class CObjectApplicationLink
{
public:
    virtual ~CObjectApplicationLink() = default;
    virtual CFontBitmapTables* GetFontBitmapTables() = 0;
    // The brush made at start from the pattern bitmap; null when it could not be made.
    virtual CBrush* GetPatternBrush() = 0;
    // The main window's memory device context in which objects select bitmaps for blitting.
    virtual CDC* GetMemoryDC() = 0;
    // The region of the page paint in progress (set by the page view), else null.
    virtual CRgn* GetPaintClipRegion() = 0;
};

// The open project document.
class CObjectDocumentLink
{
public:
    virtual ~CObjectDocumentLink() = default;
    // The load-time number of a font or bitmap met while a project, library or clipboard
    // part is read; an equal one met before keeps its number.
    virtual int AddLoadedFont(const LOGFONT& font) = 0;
    virtual int AddLoadedBitmap(const char* name) = 0;
    // A stored slot header of fonts and bitmaps (pasted or restored page items) numbers its
    // entries by position: the load-time lists start afresh and take every slot in order, an
    // unused one (null) included, with the application's table slot it went to.
    virtual void ClearLoadedFontsAndBitmaps() {}
    virtual void AddLoadedFontSlot(const LOGFONT* /*font*/, WORD /*tableSlot*/) {}
    virtual void AddLoadedBitmapSlot(const char* /*name*/, WORD /*tableSlot*/) {}
    // The project's pages (COnePage), in order.
    virtual CObArray* GetDocumentPages() = 0;
    // The names of the project's pages in order: the template pages (templates TRUE) or the
    // others. None without pages.
    virtual void GetPageNames(BOOL /*templates*/, CStringArray& names) { names.RemoveAll(); }
    // The parameter count of the first template page of that name (names compared byte by
    // byte), -1 when there is none.
    virtual int FindTemplateParamCount(const char* name) = 0;
    // The parameter names of that template page, in order; FALSE (none) when there is none.
    virtual BOOL GetTemplateParamNames(const char* /*name*/, CStringArray& names)
    {
        names.RemoveAll();
        return FALSE;
    }
    // FALSE while the project is bound to the configuration database without the lock on
    // screens: pages and objects may not be changed then.
    virtual BOOL IsProjectChangeAllowed() = 0;
};

// The variable join dialog of one object.
class CObjectJoinLink
{
public:
    virtual ~CObjectJoinLink() = default;
    // Runs the dialog over a working copy of the object; on OK hands the working copy over
    // and tells whether anything changed (TRUE); FALSE when it was cancelled.
    virtual BOOL JoinVariables(CKisRect& object, CWnd* parent, COnePage* page,
                               std::unique_ptr<CKisRect>& workingCopy, BOOL& changed) = 0;
};

// The installed links (not owned), or none: no tables, brush, DC or region without the
// application; no open document; every join cancelled without the variable join dialog. The
// program's state reset removes them.
template <> CSeam<CObjectApplicationLink>::Slot CSeam<CObjectApplicationLink>::s_slot;
template <> CSeam<CObjectDocumentLink>::Slot CSeam<CObjectDocumentLink>::s_slot;
template <> CSeam<CObjectJoinLink>::Slot CSeam<CObjectJoinLink>::s_slot;

// The three links together, as a program that swaps them all (the library manager) keeps them.
struct GraphicObjectLinks
{
    CObjectApplicationLink* application = nullptr;
    CObjectDocumentLink* document = nullptr;
    CObjectJoinLink* join = nullptr;
};

// The links installed now.
GraphicObjectLinks GetGraphicObjectLinks();
// Installs the three (null: none) and returns the ones installed before.
GraphicObjectLinks ExchangeGraphicObjectLinks(const GraphicObjectLinks& links);

// Installs the three links for a scope and puts back the ones that were there.
class CScopedGraphicObjectLinks
{
public:
    explicit CScopedGraphicObjectLinks(const GraphicObjectLinks& links)
        : m_application(links.application), m_document(links.document), m_join(links.join)
    {}

private:
    CSeam<CObjectApplicationLink>::CScoped m_application;
    CSeam<CObjectDocumentLink>::CScoped m_document;
    CSeam<CObjectJoinLink>::CScoped m_join;
};

// ---- What object classes call ----

// Slot i of the application's tables: the bitmap's handle (0 without one), the font, its
// stored LOGFONT and the bitmap's file name; null or empty for a slot that does not exist.
HBITMAP GetAppBitmap(int i);
CFont* GetAppFont(int i);
const LOGFONT* GetAppLogFont(int i);
CString GetAppBitmapName(int i);
// The slot of an equal font or file name in the application's tables, else a new one (0
// without tables). PurgeAndAddAppFont may first drop the fonts nothing uses.
int AddAppFont(const LOGFONT& font);
int PurgeAndAddAppFont(const LOGFONT& font);
int AddAppBitmap(const char* name);
// The index in the open document's load-time lists (0 without a document).
int AddDocFont(const LOGFONT& font);
int AddDocBitmap(const char* name);
// The open document's pages; null without a document.
CObArray* GetDocPages();
// The names of the open document's template pages (templates TRUE) or other pages; none
// without a document.
void GetDocPageNames(BOOL templates, CStringArray& names);
// The parameter names of the open document's template page of that name; FALSE (none) without
// a document or such a page.
BOOL GetDocTemplateParamNames(const char* name, CStringArray& names);
CDC* GetMemoryDC();
CRgn* GetPaintClipRegion();
// TRUE unless the open project is locked against changes of pages and objects.
BOOL IsProjectChangeAllowed();
