// The links of graphic objects to the program and the free functions over them.
#include "korvo/objects/ObjectLinks.h"

#include "korvo/objects/FontBitmapTables.h"

#include "platform/ui/GdiObject.h"

// Holds the three link slots and forwards the objects' calls through them. Each free function
// fetches its link anew, directly or through the helpers Application, Document and Tables, then
// forwards the call or returns a neutral value. No link is cached here, so an exchange takes
// effect at the next call. Pointers obtained through an earlier link are not updated by an
// exchange.
template <> CSeam<CObjectApplicationLink>::Slot CSeam<CObjectApplicationLink>::s_slot{};
template <> CSeam<CObjectDocumentLink>::Slot CSeam<CObjectDocumentLink>::s_slot{};
template <> CSeam<CObjectJoinLink>::Slot CSeam<CObjectJoinLink>::s_slot{};

namespace
{
CObjectApplicationLink* Application()
{
    return CSeam<CObjectApplicationLink>::Get();
}

CObjectDocumentLink* Document()
{
    return CSeam<CObjectDocumentLink>::Get();
}

// A missing application and an application without tables both end as null, so callers need one
// test only.
CFontBitmapTables* Tables()
{
    CObjectApplicationLink* application = Application();
    return application ? application->GetFontBitmapTables() : nullptr;
}
} // namespace

GraphicObjectLinks GetGraphicObjectLinks()
{
    return {CSeam<CObjectApplicationLink>::Get(), CSeam<CObjectDocumentLink>::Get(), CSeam<CObjectJoinLink>::Get()};
}

GraphicObjectLinks ExchangeGraphicObjectLinks(const GraphicObjectLinks& links)
{
    // The braces evaluate from left to right and collect each previous link, so passing the result
    // back in restores the earlier state.
    return {CSeam<CObjectApplicationLink>::Install(links.application),
            CSeam<CObjectDocumentLink>::Install(links.document), CSeam<CObjectJoinLink>::Install(links.join)};
}

HBITMAP GetAppBitmap(int i)
{
    CFontBitmapTables* tables = Tables();
    CBitmap* bitmap = tables ? tables->GetBitmap(i) : nullptr;
    // The handle is only lent: the CBitmap still owns it, so the caller must not delete it.
    return bitmap ? static_cast<HBITMAP>(bitmap->GetSafeHandle()) : nullptr;
}

CFont* GetAppFont(int i)
{
    CFontBitmapTables* tables = Tables();
    return tables ? tables->GetFont(i) : nullptr;
}

const LOGFONT* GetAppLogFont(int i)
{
    CFontBitmapTables* tables = Tables();
    return tables ? tables->GetFontLog(i) : nullptr;
}

CString GetAppBitmapName(int i)
{
    CFontBitmapTables* tables = Tables();
    return tables ? tables->GetBitmapName(i) : CString();
}

int AddAppFont(const LOGFONT& font)
{
    CFontBitmapTables* tables = Tables();
    // Slot 0 is also the default slot, so the result alone does not tell a caller that there were
    // no tables.
    return tables ? tables->AddFont(font) : 0;
}

int PurgeAndAddAppFont(const LOGFONT& font)
{
    CFontBitmapTables* tables = Tables();
    return tables ? tables->PurgeAndAddFont(font) : 0;
}

int AddAppBitmap(const char* name)
{
    CFontBitmapTables* tables = Tables();
    return tables ? tables->AddBitmap(name) : 0;
}

int AddDocFont(const LOGFONT& font)
{
    CObjectDocumentLink* document = Document();
    return document ? document->AddLoadedFont(font) : 0;
}

int AddDocBitmap(const char* name)
{
    CObjectDocumentLink* document = Document();
    return document ? document->AddLoadedBitmap(name) : 0;
}

CObArray* GetDocPages()
{
    CObjectDocumentLink* document = Document();
    return document ? document->GetDocumentPages() : nullptr;
}

void GetDocPageNames(BOOL templates, CStringArray& names)
{
    // Clearing first keeps names from an earlier call from surviving when there is no document.
    names.RemoveAll();
    if (CObjectDocumentLink* document = Document())
        document->GetPageNames(templates, names);
}

BOOL GetDocTemplateParamNames(const char* name, CStringArray& names)
{
    names.RemoveAll();
    CObjectDocumentLink* document = Document();
    // A null name never reaches the document; it gives FALSE with the list already emptied.
    return document && name ? document->GetTemplateParamNames(name, names) : FALSE;
}

CDC* GetMemoryDC()
{
    CObjectApplicationLink* application = Application();
    return application ? application->GetMemoryDC() : nullptr;
}

CRgn* GetPaintClipRegion()
{
    CObjectApplicationLink* application = Application();
    return application ? application->GetPaintClipRegion() : nullptr;
}

BOOL IsProjectChangeAllowed()
{
    CObjectDocumentLink* document = Document();
    // The neutral answer is TRUE here, since without a document there is no project lock to
    // respect.
    return document ? document->IsProjectChangeAllowed() : TRUE;
}
