// What the tests of graphic objects share: the application side of the objects with the real
// font and bitmap tables, the pattern brush of the English language library and a memory
// device context; process variables with a value and a quality, as a server delivers them;
// bitmap files written into the test's folder and pictures kept from it; and the stored base
// fields and inline font record that the objects' stored forms begin with.
#pragma once

#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageFile.h"

#include "tests/platform/ui/BmpBytes.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvo::test
{
class ObjectApplication : public CObjectApplicationLink
{
public:
    explicit ObjectApplication(CObjectDocumentLink* document = nullptr)
    {
        LoadEnglishLanguageLibrary();
        EXPECT_TRUE(m_patternBitmap.LoadBitmap(IDB_PATTERN));
        EXPECT_TRUE(m_pattern.CreatePatternBrush(&m_patternBitmap));
        EXPECT_TRUE(m_memory.CreateCompatibleDC(nullptr));
        tables.AddDefaultFontAndBitmap();
        GraphicObjectLinks links;
        links.application = this;
        links.document = document;
        m_scope = std::make_unique<CScopedGraphicObjectLinks>(links);
    }
    ~ObjectApplication() override
    {
        m_scope.reset();
        tables.DeleteAll();
    }
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return &m_pattern; }
    CDC* GetMemoryDC() override { return &m_memory; }
    CRgn* GetPaintClipRegion() override { return nullptr; }

    // A font of the face and height in the tables.
    int AddFont(const char* face, LONG height)
    {
        LOGFONT font;
        SetDefaultLogFont(&font);
        std::strcpy(font.lfFaceName, face);
        font.lfHeight = height;
        return tables.AddFont(font);
    }

    CFontBitmapTables tables;

private:
    CBitmap m_patternBitmap;
    CBrush m_pattern;
    CDC m_memory;
    std::unique_ptr<CScopedGraphicObjectLinks> m_scope;
};

// The document side: the load-time fonts and bitmap names that objects register while they
// are read (numbered from 40 and 20), and the change lock of the project.
class RecordingDocument : public CObjectDocumentLink
{
public:
    int AddLoadedFont(const LOGFONT& font) override
    {
        fonts.push_back(font);
        return 40 + static_cast<int>(fonts.size()) - 1;
    }
    int AddLoadedBitmap(const char* name) override
    {
        bitmaps.push_back(name);
        return 20 + static_cast<int>(bitmaps.size()) - 1;
    }
    CObArray* GetDocumentPages() override { return nullptr; }
    int FindTemplateParamCount(const char*) override { return -1; }
    BOOL IsProjectChangeAllowed() override { return changeAllowed; }
    void GetPageNames(BOOL templates, CStringArray& names) override
    {
        names.RemoveAll();
        for (const std::string& name : templates ? templatePages : pages)
            names.Add(name.c_str());
    }

    std::vector<std::string> pages;         // the project's pages that are not templates
    std::vector<std::string> templatePages; // and its template pages
    std::vector<LOGFONT> fonts;
    std::vector<std::string> bitmaps;
    BOOL changeAllowed = TRUE;
};

// For tests that read older layouts: the file version they set would otherwise be the version
// every later test reads and writes with.
class ProjectFileVersionTest : public testing::Test
{
protected:
    void TearDown() override { SetProjectFileVersion(kProjectFileVersion); }
};

// A variable of an OPC item: its value and quality are what the item delivered.
inline std::unique_ptr<CPMaker> MakeVariable(int valueType = kValueLong)
{
    auto variable = std::make_unique<CPMaker>();
    variable->PMakerType = kTypeOpcItem;
    variable->Flags.ConstType = static_cast<BYTE>(valueType);
    variable->BuildConstantMask();
    return variable;
}

inline void Deliver(CPMaker& variable, LONG value, WORD quality = CPMaker::kQualityGood)
{
    variable.TakeItemValue(static_cast<DWORD>(value), nullptr, quality, 1000);
}

inline void DeliverFloat(CPMaker& variable, float value, WORD quality = CPMaker::kQualityGood)
{
    variable.TakeItemValue(std::bit_cast<DWORD>(value), nullptr, quality, 1000);
}

// The words of an array, for comparing it whole.
inline std::vector<DWORD> Words(const CDWordArray& array)
{
    return std::vector<DWORD>(array.GetData(), array.GetData() + array.GetSize());
}

// A 24-bit bitmap file in the test's folder, pixel(x, y) its colour; the system's path form.
inline CString WriteBitmap(const std::string& folder, const char* name, int width, int height,
                           const std::function<COLORREF(int x, int y)>& pixel)
{
    const std::string path = folder + "/" + name;
    WriteBytes(path, BmpFile(width, height, 24, false, {}, [&](int x, int y) { return pixel(x, y); }));
    return SystemPath(path);
}

// A picture a test drew, in the test's folder and also where KORVO_SCREENSHOT_DIR names a folder,
// so that a failing drawing can be looked at.
inline void SavePicture(const CBitmap& bitmap, const char* name)
{
    const std::string path = NewTestFolder() + "/" + name;
    ASSERT_TRUE(SaveBitmapToPng(bitmap, path.c_str()));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveBitmapToPng(bitmap, (std::string(keep) + "/" + name).c_str());
}

// The base fields of a stored graphic object as a new object stores them: the 16-bit design
// rectangle (0, 0, 20, 20), the 32-bit screen rectangle, the layout rule (3 unless given).
inline ArchiveBytes& DefaultBase(ArchiveBytes& bytes, unsigned layout = 3)
{
    return bytes.U16(0).U16(0).U16(20).U16(20).I32(0).I32(0).I32(20).I32(20).U8(layout);
}

// The base fields of files from version 251 to 305: the design rectangle in 32 bits as left, top,
// right, bottom, the screen rectangle, the layout rule.
inline ArchiveBytes& WideBase(ArchiveBytes& bytes, unsigned layout = 3)
{
    return bytes.I32(0).I32(0).I32(20).I32(20).I32(0).I32(0).I32(20).I32(20).U8(layout);
}

// The base fields of files before version 251: a 16-bit (below 250) or 32-bit design
// rectangle as left, top, right, bottom, the main variable's name, the screen rectangle.
inline ArchiveBytes& OldBase(ArchiveBytes& bytes, int version, const char* mainName)
{
    if (version < 250)
        bytes.U16(0).U16(0).U16(20).U16(20).Str(mainName).U16(0).U16(0).U16(20).U16(20);
    else
        bytes.I32(0).I32(0).I32(20).I32(20).Str(mainName).I32(0).I32(0).I32(20).I32(20);
    return bytes.U8(3);
}

// The base fields in the layout of `version`. The main variable's name is part of the base only
// before version 251; later files keep it among the object's own fields, if at all.
inline ArchiveBytes& BaseOfVersion(ArchiveBytes& bytes, int version, const char* mainName)
{
    if (version >= 306)
        return DefaultBase(bytes);
    if (version > 250)
        return WideBase(bytes);
    return OldBase(bytes, version, mainName);
}

// The base fields of an object of one variable, whose name follows the base from version 251.
inline ArchiveBytes& BaseWithMainName(ArchiveBytes& bytes, int version, const char* mainName)
{
    BaseOfVersion(bytes, version, mainName);
    return version > 250 ? bytes.Str(mainName) : bytes;
}

// The LOGFONT of an inline font record ("Arial", height -16, bold), in its 60-byte (wide) or
// 50-byte form.
inline ArchiveBytes& FontRecord(ArchiveBytes& bytes, bool wide)
{
    if (wide)
        bytes.I32(-16).I32(0).I32(0).I32(0).I32(700);
    else
        bytes.U16(static_cast<unsigned>(-16) & 0xFFFF).U16(0).U16(0).U16(0).U16(700);
    bytes.U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
    std::string face = "Arial";
    face.resize(32, '\0');
    for (char c : face)
        bytes.U8(static_cast<unsigned char>(c));
    return bytes;
}
} // namespace korvo::test
