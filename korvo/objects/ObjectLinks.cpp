// The links of graphic objects to the program and the free functions over them.
#include "korvo/objects/ObjectLinks.h"

#include "korvo/objects/FontBitmapTables.h"

#include "platform/ui/GdiObject.h"

namespace
{
GraphicObjectLinks g_links;

CFontBitmapTables* Tables()
{
    return g_links.application ? g_links.application->GetFontBitmapTables() : nullptr;
}
} // namespace

GraphicObjectLinks& GetGraphicObjectLinks()
{
    return g_links;
}

void ResetGraphicObjectLinks()
{
    g_links = GraphicObjectLinks{};
}

HBITMAP GetAppBitmap(int i)
{
    CFontBitmapTables* tables = Tables();
    CBitmap* bitmap = tables ? tables->GetBitmap(i) : nullptr;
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
    return g_links.document ? g_links.document->AddLoadedFont(font) : 0;
}

int AddDocBitmap(const char* name)
{
    return g_links.document ? g_links.document->AddLoadedBitmap(name) : 0;
}

CObArray* GetDocPages()
{
    return g_links.document ? g_links.document->GetDocumentPages() : nullptr;
}

void GetDocPageNames(BOOL templates, CStringArray& names)
{
    names.RemoveAll();
    if (g_links.document)
        g_links.document->GetPageNames(templates, names);
}

BOOL GetDocTemplateParamNames(const char* name, CStringArray& names)
{
    names.RemoveAll();
    return g_links.document && name ? g_links.document->GetTemplateParamNames(name, names) : FALSE;
}

CDC* GetMemoryDC()
{
    return g_links.application ? g_links.application->GetMemoryDC() : nullptr;
}

CRgn* GetPaintClipRegion()
{
    return g_links.application ? g_links.application->GetPaintClipRegion() : nullptr;
}

BOOL IsProjectChangeAllowed()
{
    return g_links.document ? g_links.document->IsProjectChangeAllowed() : TRUE;
}
