// The project's side of the application's font and bitmap tables: the load-time numbering of a
// file being read, the marks of the slots the project uses, and dropping the slots not used.
#include "korvo/core/KorvolibDoc.h"

#include "korvo/core/FontBitmapTables.h"
#include "korvo/core/ProjectDocumentLinks.h"

#include <cstring>

namespace
{
// Fonts are equal when their numeric fields and face names are.
bool SameFont(const LOGFONT& a, const LOGFONT& b)
{
    // The numeric part is compared as raw bytes up to lfFaceName. The face name is compared only
    // up to its terminator, so leftover characters behind a short name cannot make two equal fonts
    // differ.
    return std::memcmp(&a, &b, offsetof(LOGFONT, lfFaceName)) == 0 &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}
} // namespace

// Gives a font of the file its load-time number, which is its position in m_loadedFonts. A font
// already listed returns its earlier position and adds nothing, so loading A, B, A yields 0, 1, 0.
int CKorvolibDoc::AddLoadedFont(const LOGFONT& font)
{
    CProjectContent& c = *m_content;
    for (std::size_t i = 0; i < c.m_loadedFonts.size(); ++i)
    {
        if (c.m_loadedFonts[i] && SameFont(*c.m_loadedFonts[i], font))
            return static_cast<int>(i);
    }
    CFontBitmapTables* tables = GetProjectDocumentLinks().tables;
    c.m_loadedFonts.push_back(std::make_unique<LOGFONT>(font));
    // Every font added to m_loadedFonts adds one entry here too, so a load-time number indexes
    // both lists. Without tables the entry is kAbsentNumber; leaving it out would shift the
    // numbers of all later fonts.
    c.m_fontIndexMap.Add(tables ? static_cast<WORD>(tables->PurgeAndAddFont(font)) : CProjectContent::kAbsentNumber);
    return static_cast<int>(c.m_loadedFonts.size()) - 1;
}

// Numbers bitmaps as AddLoadedFont numbers fonts, with the name as the key. The name list and
// m_bitmapIndexMap grow together, so the returned position is valid in both.
int CKorvolibDoc::AddLoadedBitmap(const char* name)
{
    CProjectContent& c = *m_content;
    for (int i = 0; i < c.m_loadedBitmapNames.GetSize(); ++i)
    {
        if (c.m_loadedBitmapNames[i] == name)
            return i;
    }
    CFontBitmapTables* tables = GetProjectDocumentLinks().tables;
    c.m_loadedBitmapNames.Add(name);
    c.m_bitmapIndexMap.Add(tables ? static_cast<WORD>(tables->AddBitmap(name)) : CProjectContent::kAbsentNumber);
    return c.m_loadedBitmapNames.GetSize() - 1;
}

void CKorvolibDoc::MarkUsedFontsAndBitmaps(bool bitmaps, bool fonts)
{
    CFontBitmapTables* tables = GetProjectDocumentLinks().tables;
    if (!tables)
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
}

void CKorvolibDoc::PurgeFontsAndBitmaps(bool bitmaps, bool fonts, bool rebind, bool deleteAll)
{
    if (!bitmaps && !fonts && !rebind)
        return;
    CFontBitmapTables* tables = GetProjectDocumentLinks().tables;
    if (!tables)
        return;
    // The count of added fonts is reset only when fonts are purged as well; deleteAll has no
    // effect on a purge of bitmaps alone.
    if (deleteAll && fonts)
        tables->m_addedFonts = 0;
    if (bitmaps || fonts)
    {
        // The marks are set anew before the refresh loops, so that each slot is refreshed with its
        // current mark.
        MarkUsedFontsAndBitmaps(bitmaps, fonts);
        if (fonts)
        {
            for (int i = 0; i < tables->GetFontCount(); ++i)
                tables->RefreshFont(i);
        }
        if (bitmaps)
        {
            for (int i = 0; i < tables->GetBitmapCount(); ++i)
                tables->RefreshBitmap(i);
        }
    }
}

void CKorvolibDoc::RemapFontsAndBitmaps(CProjectContent& content)
{
    content.ClearLoadedFontsAndBitmaps();
}
