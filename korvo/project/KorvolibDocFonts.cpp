// The project's side of the application's font and bitmap tables: graphic objects hold
// numbers into those tables; while a file is read they hold the file's own numbers, which the
// remap operations turn into table slots. The marks of the slots in use decide which slots a
// purge drops.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/KisRect.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include <cstring>
#include <functional>

namespace
{
using ObjectAction = std::function<void(CKisRect&)>;

void ForEachObject(COneItem& item, const ObjectAction& action)
{
    for (int i = 0; i < item.GetObjectCount(); ++i)
    {
        if (CKisRect* object = item.GetObject(i))
            action(*object);
    }
}

void ForEachPageObject(const CObArray& pages, const ObjectAction& action)
{
    for (int p = 0; p < pages.GetSize(); ++p)
    {
        auto* page = static_cast<COnePage*>(pages[p]);
        for (int i = 0; i < page->GetItemCount(); ++i)
            ForEachObject(*page->GetItem(i), action);
    }
}

void ForEachLibraryObject(const ObjectAction& action)
{
    std::vector<COneLib*> groups;
    CSeam<ProjectFrameLink>::Get()->GetOpenLibraryGroups(groups);
    for (COneLib* group : groups)
    {
        for (int i = 0; group && i < group->GetItemCount(); ++i)
            ForEachObject(*group->GetItem(i), action);
    }
}

// The table slot of a load-time number; a number the file did not provide is absent.
WORD MapNumber(const CWordArray& map, WORD number)
{
    return number < map.GetSize() ? map[number] : CProjectContent::kAbsentNumber;
}

void RemapObject(CKisRect& object, const CProjectContent& content)
{
    for (int i = 0; i < object.GetFontCount(); ++i)
        object.SetFont(i, MapNumber(content.m_fontIndexMap, object.GetFont(i)));
    for (int i = 0; i < object.GetBitmapCount(); ++i)
        object.SetBitmap(i, MapNumber(content.m_bitmapIndexMap, object.GetBitmap(i)));
}

void MarkObject(CKisRect& object, CFontBitmapTables& tables, bool bitmaps, bool fonts)
{
    if (fonts)
    {
        for (int i = 0; i < object.GetFontCount(); ++i)
            tables.SetFontUsed(object.GetFont(i), TRUE);
    }
    if (bitmaps)
    {
        for (int i = 0; i < object.GetBitmapCount(); ++i)
            tables.SetBitmapUsed(object.GetBitmap(i), TRUE);
    }
}

// Fonts are equal when their numeric fields and face names are.
bool SameFont(const LOGFONT& a, const LOGFONT& b)
{
    return std::memcmp(&a, &b, offsetof(LOGFONT, lfFaceName)) == 0 &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}
} // namespace

int CKorvolibDoc::AddLoadedFont(const LOGFONT& font)
{
    // While a project file is read, its objects number their fonts in the lists of the
    // content being read, which the renumbering after the read goes through.
    CProjectContent& c = m_pLoading ? *m_pLoading : *m_content;
    for (std::size_t i = 0; i < c.m_loadedFonts.size(); ++i)
    {
        if (c.m_loadedFonts[i] && SameFont(*c.m_loadedFonts[i], font))
            return static_cast<int>(i);
    }
    CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get();
    c.m_loadedFonts.push_back(std::make_unique<LOGFONT>(font));
    c.m_fontIndexMap.Add(tables ? static_cast<WORD>(tables->PurgeAndAddFont(font))
                                : CProjectContent::kAbsentNumber);
    return static_cast<int>(c.m_loadedFonts.size()) - 1;
}

int CKorvolibDoc::AddLoadedBitmap(const char* name)
{
    CProjectContent& c = m_pLoading ? *m_pLoading : *m_content;
    for (int i = 0; i < c.m_loadedBitmapNames.GetSize(); ++i)
    {
        if (c.m_loadedBitmapNames[i] == name)
            return i;
    }
    CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get();
    c.m_loadedBitmapNames.Add(name);
    c.m_bitmapIndexMap.Add(tables ? static_cast<WORD>(tables->AddBitmap(name))
                                  : CProjectContent::kAbsentNumber);
    return c.m_loadedBitmapNames.GetSize() - 1;
}

void CKorvolibDoc::AddLoadedFontSlot(const LOGFONT* font, WORD tableSlot)
{
    CProjectContent& c = m_pLoading ? *m_pLoading : *m_content;
    c.m_loadedFonts.push_back(font ? std::make_unique<LOGFONT>(*font) : nullptr);
    c.m_fontIndexMap.Add(tableSlot);
}

void CKorvolibDoc::AddLoadedBitmapSlot(const char* name, WORD tableSlot)
{
    CProjectContent& c = m_pLoading ? *m_pLoading : *m_content;
    c.m_loadedBitmapNames.Add(name ? name : "");
    c.m_bitmapIndexMap.Add(tableSlot);
}

void CKorvolibDoc::RemapFontsAndBitmaps(CProjectContent& content)
{
    ForEachPageObject(content.m_pages, [&](CKisRect& object) { RemapObject(object, content); });
    content.ClearLoadedFontsAndBitmaps();
}

void CKorvolibDoc::RemapPageFontsAndBitmaps(const CObArray& groups)
{
    for (int i = 0; i < groups.GetSize(); ++i)
        ForEachObject(*static_cast<COneItem*>(groups[i]),
                      [&](CKisRect& object) { RemapObject(object, *m_content); });
    m_content->ClearLoadedFontsAndBitmaps();
}

void CKorvolibDoc::RemapLibraryFontsAndBitmaps()
{
    ForEachLibraryObject([&](CKisRect& object) { RemapObject(object, *m_content); });
    m_content->ClearLoadedFontsAndBitmaps();
}

void CKorvolibDoc::MarkPageFontsAndBitmaps(COneItem& group)
{
    CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get();
    if (tables)
        ForEachObject(group, [&](CKisRect& object) { MarkObject(object, *tables, true, true); });
}

void CKorvolibDoc::MarkUsedFontsAndBitmaps(bool bitmaps, bool fonts)
{
    CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get();
    if (!tables || (!bitmaps && !fonts))
        return;
    if (fonts)
    {
        for (int i = 0; i < tables->GetFontCount(); ++i)
            tables->SetFontUsed(i, i == 0);
    }
    if (bitmaps)
    {
        for (int i = 0; i < tables->GetBitmapCount(); ++i)
            tables->SetBitmapUsed(i, i == 0);
    }
    // The table keeps one in-use mark per slot: a page's use and a library's use both keep it.
    ForEachPageObject(m_content->m_pages,
                      [&](CKisRect& object) { MarkObject(object, *tables, bitmaps, fonts); });
    ForEachLibraryObject([&](CKisRect& object) { MarkObject(object, *tables, bitmaps, fonts); });
    // So do the slots of what is being read (objects that still hold load-time numbers): a
    // purge in the middle of a paste must not hand their slots to other fonts.
    const CProjectContent* contents[] = {m_content.get(), m_pLoading};
    for (const CProjectContent* content : contents)
    {
        if (!content)
            continue;
        for (int i = 0; fonts && i < content->m_fontIndexMap.GetSize(); ++i)
            tables->SetFontUsed(content->m_fontIndexMap[i], TRUE);
        for (int i = 0; bitmaps && i < content->m_bitmapIndexMap.GetSize(); ++i)
            tables->SetBitmapUsed(content->m_bitmapIndexMap[i], TRUE);
    }
}

void CKorvolibDoc::PurgeFontsAndBitmaps(bool bitmaps, bool fonts, bool rebind, bool deleteAll)
{
    if (!bitmaps && !fonts && !rebind)
        return;
    CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get();
    if (tables && (bitmaps || fonts))
    {
        MarkUsedFontsAndBitmaps(bitmaps, fonts);
        for (int i = 0; fonts && i < tables->GetFontCount(); ++i)
            tables->RefreshFont(i);
        for (int i = 0; bitmaps && i < tables->GetBitmapCount(); ++i)
            tables->RefreshBitmap(i);
    }
    if (tables && deleteAll && fonts)
    {
        // Every font in use is made again from its LOGFONT; the count of added fonts starts
        // afresh. Bitmaps are made from their files, which a purge does not change: they stay.
        tables->m_addedFonts = 0;
        tables->RecreateFonts();
    }
    if (rebind)
    {
        const CObArray& pages = m_content->m_pages;
        for (int p = 0; p < pages.GetSize(); ++p)
        {
            auto* page = static_cast<COnePage*>(pages[p]);
            for (int i = 0; i < page->GetItemCount(); ++i)
            {
                COneItem* group = page->GetItem(i);
                group->RecalcMetrics();
                // A group of one object takes that object's design size at its own position.
                // A group sized in the editor keeps its scale: its object was laid out at that
                // scale and stored so, and the group's rectangle (hit tests, the selection
                // frame) must cover what is drawn.
                if (group->GetObjectCount() == 1)
                {
                    const DESIGNRECT* own = group->GetObject(0)->GetDesignRect();
                    const DESIGNRECT* design = group->GetDesignRect();
                    group->SetDesignRect(RECT{design->left, design->top,
                                              design->left + (own->right - own->left),
                                              design->top + (own->bottom - own->top)});
                }
            }
        }
        ForEachLibraryObject([](CKisRect& object) { object.RecalcMetrics(); });
    }
}
