// The library file that the library manager writes for a new library (the fixture its own test
// compares its writer with) is read by the main program: one group "GROUP" with one empty item
// "ITEM" at (20, 20)-(60, 60), and the default font and bitmap entered into the tables.
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/project/GraphicLibraryFile.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "platform/base/MemFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST(LibraryManagerFileTest, TheMainProgramReadsANewLibraryOfTheLibraryManager)
{
    std::ifstream in(std::string(KORVO_SOURCE_DIR) + "/tests/korvolib/core/data/NewLibrary.klb", std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    CFontBitmapTables tables;
    tables.AddDefaultFontAndBitmap();
    CObArray libraries;
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_EQ(ReadGraphicLibrary(ar, libraries, &tables), 338);
    ASSERT_EQ(libraries.GetSize(), 1);
    auto* group = static_cast<COneLib*>(libraries[0]);
    EXPECT_STREQ(group->m_strName.GetString(), "GROUP");
    ASSERT_EQ(group->GetItemCount(), 1);
    const COneItem& item = *group->GetItem(0);
    EXPECT_STREQ(item.m_strName.GetString(), "ITEM");
    EXPECT_EQ(item.m_rcDesign.top, 20);
    EXPECT_EQ(item.m_rcDesign.right, 60);
    EXPECT_EQ(item.m_rect.left, 20);
    EXPECT_EQ(item.m_rect.bottom, 60);
    EXPECT_EQ(item.m_nItemFlags, COneItem::kResizable);
    EXPECT_EQ(item.GetObjectCount(), 0);
    EXPECT_EQ(tables.GetFontCount(), 1) << "the default font is the table's own slot 0";
    for (int i = 0; i < libraries.GetSize(); ++i)
        delete libraries[i];
    tables.DeleteAll();
}
