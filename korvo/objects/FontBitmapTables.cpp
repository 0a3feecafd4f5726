// The font and bitmap tables. The three arrays of each table always have the same length; a
// free slot may still hold its LOGFONT copy or font until it is refreshed, and a slot taken
// again gives up whatever it still held.
#include "korvo/objects/FontBitmapTables.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Path.h"
#include "platform/ui/Paint.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace
{
// All numeric fields of LOGFONT, in declaration order.
bool SameNumbers(const LOGFONT& a, const LOGFONT& b)
{
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily;
}

bool SameFace(const LOGFONT& a, const LOGFONT& b)
{
    // The comparison stops at the terminator, so leftover bytes behind it do not make equal fonts
    // differ; the bound covers a name that fills the field.
    return std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// A bitmap name may come from a file: only a regular file is read (a pipe or a device could
// block the program or never end).
bool IsRegularFile(const CString& name)
{
    // A name that has no host path counts as not regular. stat follows symbolic links, so a link
    // to a regular file passes.
    const std::optional<std::string> host = WinToPosix(name.View());
    struct stat status
    {};
    return host && ::stat(host->c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool InRange(int n, std::size_t size)
{
    return n >= 0 && static_cast<std::size_t>(n) < size;
}
} // namespace

CFontBitmapTables::CFontBitmapTables() = default;

CFontBitmapTables::~CFontBitmapTables() = default;

// The six arrays are emptied together to keep their lengths equal. Slot 0 is gone as well until
// AddDefaultFontAndBitmap runs again.
void CFontBitmapTables::DeleteAll()
{
    m_fonts.clear();
    m_fontLogs.clear();
    m_fontUsed.clear();
    m_bitmaps.clear();
    m_bitmapNames.clear();
    m_bitmapUsed.clear();
}

// Gives slot 0 only on empty tables, because AddFont and AddBitmap take the first free slot or
// append.
void CFontBitmapTables::AddDefaultFontAndBitmap()
{
    LOGFONT logFont;
    SetDefaultLogFont(&logFont);
    AddFont(logFont);
    AddBitmap("");
}

std::unique_ptr<CFont> CFontBitmapTables::MakeFont(const LOGFONT& logFont) const
{
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(&logFont))
        return nullptr;
    return font;
}

std::unique_ptr<CBitmap> CFontBitmapTables::MakeBitmap(const CString& name) const
{
    // The file type is tested first, since reading is what could block.
    if (name.IsEmpty() || !IsRegularFile(name))
        return nullptr;
    HGLOBAL file = LoadFileToMemory(name);
    if (!file)
        return nullptr;
    HDC dc = m_hMainWnd ? GetDC(m_hMainWnd) : nullptr;
    HBITMAP handle = CreateBitmapFromDib(dc, file, nullptr, 0);
    // Given back before the result is looked at, so a failed conversion releases it too.
    if (dc)
        ReleaseDC(m_hMainWnd, dc);
    if (!handle)
        return nullptr;
    auto bitmap = std::make_unique<CBitmap>();
    // Once attached, the handle belongs to the CBitmap; if attaching fails it has no owner and
    // must be deleted here.
    if (!bitmap->Attach(handle))
    {
        ::DeleteObject(handle);
        return nullptr;
    }
    return bitmap;
}

// Marks the slot used before it has any content, so the caller must fill in the font and its
// LOGFONT. With used flags 1, 0, 1 it returns 1; with 1, 1 it appends slot 2.
int CFontBitmapTables::TakeFontSlot()
{
    for (std::size_t i = 0; i < m_fontUsed.size(); ++i)
    {
        if (!m_fontUsed[i])
        {
            m_fonts[i].reset();
            m_fontLogs[i].reset();
            m_fontUsed[i] = 1;
            return static_cast<int>(i);
        }
    }
    // All three arrays grow by one entry together, as every index is used across them.
    m_fontLogs.emplace_back();
    m_fonts.emplace_back();
    m_fontUsed.push_back(1);
    return static_cast<int>(m_fontUsed.size() - 1);
}

int CFontBitmapTables::AddFont(const LOGFONT& logFont)
{
    for (std::size_t i = 0; i < m_fontUsed.size(); ++i)
    {
        // A free slot is passed over even if its leftover LOGFONT is equal; it can be taken again
        // below, but as a new font.
        if (m_fontUsed[i] && m_fontLogs[i] && SameNumbers(*m_fontLogs[i], logFont) &&
            SameFace(*m_fontLogs[i], logFont))
            return static_cast<int>(i);
    }
    ++m_addedFonts;
    const int slot = TakeFontSlot();
    m_fonts[slot] = MakeFont(logFont);
    // The LOGFONT is kept even when the font could not be made, so an equal request finds this
    // slot and RefreshFont can try again.
    m_fontLogs[slot] = std::make_unique<LOGFONT>(logFont);
    return slot;
}

int CFontBitmapTables::PurgeAndAddFont(const LOGFONT& logFont)
{
    // The purge must come before AddFont to free numbers for it. The counter is not lowered here:
    // unless the callback resets it, each later call purges again.
    if (m_addedFonts >= kFontsBeforePurge && m_purgeUnusedFonts)
        m_purgeUnusedFonts();
    return AddFont(logFont);
}

void CFontBitmapTables::RecreateFonts()
{
    for (std::size_t i = 0; i < m_fontUsed.size(); ++i)
    {
        // A slot in use without a font is left to RefreshFont.
        if (!m_fontUsed[i] || !m_fonts[i])
            continue;
        // The CFont object stays and gets a new handle, so a pointer from GetFont survives a
        // successful zoom; after a failure the object is gone and the pointer with it.
        m_fonts[i]->DeleteObject();
        if (!m_fontLogs[i] || !m_fonts[i]->CreateFontIndirect(m_fontLogs[i].get()))
            m_fonts[i].reset();
    }
}

// The result tells the caller whether the slot was worked on: n for yes, -1 for nothing to do or a
// number out of range.
int CFontBitmapTables::RefreshFont(int n)
{
    if (!InRange(n, m_fontUsed.size()))
        return -1;
    if (!m_fontUsed[n])
    {
        m_fontLogs[n].reset();
        if (!m_fonts[n])
            return -1;
        m_fonts[n].reset();
        return n;
    }
    if (m_fonts[n])
        return -1;
    if (m_fontLogs[n])
        m_fonts[n] = MakeFont(*m_fontLogs[n]);
    // Also returned when making the font failed; the slot then still has none and the next call
    // tries again.
    return n;
}

int CFontBitmapTables::TakeBitmapSlot()
{
    for (std::size_t i = 0; i < m_bitmapUsed.size(); ++i)
    {
        if (!m_bitmapUsed[i])
        {
            m_bitmaps[i].reset();
            m_bitmapNames[i].Empty();
            m_bitmapUsed[i] = 1;
            return static_cast<int>(i);
        }
    }
    m_bitmapNames.emplace_back();
    m_bitmaps.emplace_back();
    m_bitmapUsed.push_back(1);
    return static_cast<int>(m_bitmapUsed.size() - 1);
}

int CFontBitmapTables::AddBitmap(const char* name)
{
    // Copied first, because the name passed in may be text held by the table, which taking a slot
    // can empty or move.
    const CString file(name ? name : "");
    for (std::size_t i = 0; i < m_bitmapUsed.size(); ++i)
    {
        if (m_bitmapUsed[i] && m_bitmapNames[i] == file)
            return static_cast<int>(i);
    }
    // Read before a slot is taken. A missing bitmap does not stop the entry: the name still gets a
    // number, and RefreshBitmap can read the file later.
    std::unique_ptr<CBitmap> bitmap = MakeBitmap(file);
    const int slot = TakeBitmapSlot();
    m_bitmapNames[slot] = file;
    m_bitmaps[slot] = std::move(bitmap);
    return slot;
}

int CFontBitmapTables::RefreshBitmap(int n)
{
    if (!InRange(n, m_bitmapUsed.size()))
        return -1;
    if (!m_bitmapUsed[n])
    {
        m_bitmapNames[n].Empty();
        if (!m_bitmaps[n])
            return -1;
        m_bitmaps[n].reset();
        return n;
    }
    if (m_bitmaps[n])
        return -1;
    // An empty name makes no bitmap, so slot 0, while in use, returns 0 on every call.
    m_bitmaps[n] = MakeBitmap(m_bitmapNames[n]);
    return n;
}

void CFontBitmapTables::DropBitmaps()
{
    for (std::unique_ptr<CBitmap>& bitmap : m_bitmaps)
        bitmap.reset();
}

void CFontBitmapTables::ReplaceBitmapNames(const std::vector<CString>& names)
{
    // The table never shrinks, so existing numbers stay in range. Five entries and two names leave
    // five, with entries 3 and 4 emptied; two entries and three names give four.
    const std::size_t count = std::max(m_bitmapNames.size(), names.size() + 1);
    m_bitmapNames.resize(count);
    m_bitmaps.resize(count);
    // Added entries start unused. Their used flags must be set before RefreshBitmap, which empties
    // the name of an unused slot.
    m_bitmapUsed.resize(count, 0);
    m_bitmapNames[0].Empty();
    for (std::size_t i = 1; i < count; ++i)
    {
        const CString name = i <= names.size() ? names[i - 1] : CString();
        // An unchanged name keeps its loaded bitmap.
        if (m_bitmapNames[i] == name)
            continue;
        m_bitmapNames[i] = name;
        m_bitmaps[i].reset();
    }
}

CFont* CFontBitmapTables::GetFont(int n) const
{
    // The table keeps ownership; the pointer ends when the slot is refreshed, reused or emptied.
    return InRange(n, m_fonts.size()) ? m_fonts[n].get() : nullptr;
}

const LOGFONT* CFontBitmapTables::GetFontLog(int n) const
{
    return InRange(n, m_fontLogs.size()) ? m_fontLogs[n].get() : nullptr;
}

BOOL CFontBitmapTables::IsFontUsed(int n) const
{
    return InRange(n, m_fontUsed.size()) && m_fontUsed[n] ? TRUE : FALSE;
}

// Writes the whole byte: TRUE leaves kUsedByObjects alone set, FALSE clears both marks. Nothing is
// freed until the slot is refreshed or taken again.
void CFontBitmapTables::SetFontUsed(int n, BOOL used)
{
    if (InRange(n, m_fontUsed.size()))
        m_fontUsed[n] = used ? 1 : 0;
}

CBitmap* CFontBitmapTables::GetBitmap(int n) const
{
    return InRange(n, m_bitmaps.size()) ? m_bitmaps[n].get() : nullptr;
}

CString CFontBitmapTables::GetBitmapName(int n) const
{
    return InRange(n, m_bitmapNames.size()) ? m_bitmapNames[n] : CString();
}

BOOL CFontBitmapTables::IsBitmapUsed(int n) const
{
    return InRange(n, m_bitmapUsed.size()) && m_bitmapUsed[n] ? TRUE : FALSE;
}

void CFontBitmapTables::SetBitmapUsed(int n, BOOL used)
{
    if (InRange(n, m_bitmapUsed.size()))
        m_bitmapUsed[n] = used ? 1 : 0;
}

BYTE CFontBitmapTables::GetFontUsedBits(int n) const
{
    return InRange(n, m_fontUsed.size()) ? m_fontUsed[n] : BYTE{0};
}

void CFontBitmapTables::AddFontUsedBits(int n, BYTE bits)
{
    if (InRange(n, m_fontUsed.size()))
        m_fontUsed[n] = static_cast<BYTE>(m_fontUsed[n] | bits);
}

BYTE CFontBitmapTables::GetBitmapUsedBits(int n) const
{
    return InRange(n, m_bitmapUsed.size()) ? m_bitmapUsed[n] : BYTE{0};
}

void CFontBitmapTables::AddBitmapUsedBits(int n, BYTE bits)
{
    if (InRange(n, m_bitmapUsed.size()))
        m_bitmapUsed[n] = static_cast<BYTE>(m_bitmapUsed[n] | bits);
}
