// CFontBitmapTables: the application's process-wide tables of fonts and bitmaps that graphic
// objects refer to by number. Equal fonts (the same LOGFONT) and equal bitmap files share one
// slot; slots are reused through their used flags and numbers stay valid while the program
// runs. The application object holds them (CKorvolibApp derives from this class, so its
// AddFont, AddBitmap, ... are these). Main thread only.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiObject.h"

#include <functional>
#include <memory>
#include <vector>

class CFontBitmapTables
{
public:
    CFontBitmapTables();
    // Deletes every font, bitmap and LOGFONT copy.
    virtual ~CFontBitmapTables();
    CFontBitmapTables(const CFontBitmapTables&) = delete;
    CFontBitmapTables& operator=(const CFontBitmapTables&) = delete;

    // Deletes every font, bitmap and LOGFONT copy (the program's end, while the drawing layer
    // still exists); the tables are empty afterwards.
    void DeleteAll();

    // Slot 0 of each table, made at start: the default font (SetDefaultLogFont) and the empty
    // bitmap name.
    void AddDefaultFontAndBitmap();

    // The slot of an equal LOGFONT in use (numeric fields equal, face names equal with case),
    // else a new font in the first free slot or a new one at the end; a font that cannot be
    // made leaves its slot without a font.
    int AddFont(const LOGFONT& logFont);
    // After 10 fonts added since the last reset, first lets the project document drop the fonts
    // no longer in use (m_purgeUnusedFonts), so that the new font may take a freed number.
    int PurgeAndAddFont(const LOGFONT& logFont);
    // Makes every font in use again from its LOGFONT (after zooming); a failure leaves the slot
    // without a font.
    void RecreateFonts();
    // A slot not in use gives up its LOGFONT copy and its font (n, or -1 when it had none);
    // a slot in use without a font gets it made again (n); otherwise -1.
    int RefreshFont(int n);

    // The slot of an equal file name in use (with case), else a new slot with the bitmap read
    // from the file (none for an empty name or a file that cannot be read).
    int AddBitmap(const char* name);
    // Whether the name is a regular file that a bitmap is made of.
    BOOL CanLoadBitmap(const CString& name) const { return MakeBitmap(name) != nullptr; }
    // A slot not in use gives up its name and its bitmap (n, or -1 when it had none); a slot
    // in use without a bitmap reads its file again (n); otherwise -1.
    int RefreshBitmap(int n);
    // Deletes every bitmap (names and used flags stay), so that the next refresh of a slot in
    // use reads its file again: a file changed on disk is shown as it is now.
    void DropBitmaps();
    // The bitmap table rebuilt from a list of file names: entry 0 stays the empty name,
    // entries 1 to n take the names in order (entries beyond the list give up their names) and
    // every renamed entry drops its bitmap, which the next refresh of an entry in use reads
    // from the new file.
    void ReplaceBitmapNames(const std::vector<CString>& names);

    // What graphic objects and the document read; null or FALSE for numbers out of range.
    int GetFontCount() const { return static_cast<int>(m_fonts.size()); }
    CFont* GetFont(int n) const;
    const LOGFONT* GetFontLog(int n) const;
    BOOL IsFontUsed(int n) const;
    void SetFontUsed(int n, BOOL used);
    int GetBitmapCount() const { return static_cast<int>(m_bitmaps.size()); }
    CBitmap* GetBitmap(int n) const;
    CString GetBitmapName(int n) const;
    BOOL IsBitmapUsed(int n) const;
    void SetBitmapUsed(int n, BOOL used);
    // The used byte of a slot, bit by bit: the library manager marks the slots its library's
    // objects use (kUsedByObjects) apart from those only its prototypes use
    // (kUsedByPrototypes) and writes the first alone; any bit counts as used.
    static constexpr BYTE kUsedByObjects = 0x01;
    static constexpr BYTE kUsedByPrototypes = 0x02;
    BYTE GetFontUsedBits(int n) const;
    void AddFontUsedBits(int n, BYTE bits);
    BYTE GetBitmapUsedBits(int n) const;
    void AddBitmapUsedBits(int n, BYTE bits);

    // Fonts made since the last reset (the main frame's creation and a purge that deletes all
    // fonts reset it).
    LONG m_addedFonts = 0;
    static constexpr LONG kFontsBeforePurge = 10;

    // Lets the project document drop the fonts no longer in use (clearing used flags and
    // refreshing the slots); none: nothing is dropped.
    std::function<void()> m_purgeUnusedFonts;
    // The window whose client device context bitmaps are made for; none: the screen's colour
    // format.
    HWND m_hMainWnd = nullptr;

private:
    int TakeFontSlot();
    int TakeBitmapSlot();
    std::unique_ptr<CFont> MakeFont(const LOGFONT& logFont) const;
    std::unique_ptr<CBitmap> MakeBitmap(const CString& name) const;

    std::vector<std::unique_ptr<LOGFONT>> m_fontLogs;
    std::vector<std::unique_ptr<CFont>> m_fonts;
    std::vector<BYTE> m_fontUsed;
    std::vector<CString> m_bitmapNames;
    std::vector<std::unique_ptr<CBitmap>> m_bitmaps;
    std::vector<BYTE> m_bitmapUsed;
};
