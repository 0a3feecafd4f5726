// Dialog templates: the stored form and the checks that refuse damaged ones.
#include "platform/ui/res/DialogTemplate.h"

#include <gtest/gtest.h>

namespace
{
// Checks that a dialog template survives encoding and decoding, and that damaged bytes are
// rejected. Both tests start from one sample, built afresh on each call. The first repeats the
// sample's values as literals, so a value changed in one place must be changed in the other; the
// second alters the encoded bytes and expects decoding to fail.
DialogTemplate SampleDialog()
{
    DialogTemplate dialog;
    dialog.extended = TRUE;
    dialog.style = 0x80C800C0;
    dialog.exStyle = 0x00000200;
    // Negative, so the round trip fails if the coordinate loses its sign: -5 read as unsigned 16
    // bits would be 65531.
    dialog.x = -5;
    dialog.y = 7;
    dialog.cx = 162;
    dialog.cy = 68;
    dialog.menu = ResourceKey::FromId(3);
    dialog.caption = "Edit Argument";
    dialog.pointSize = 8;
    dialog.weight = 700;
    dialog.italic = 1;
    dialog.charSet = 238;
    dialog.faceName = "MS Sans Serif";
    DialogItemTemplate combo;
    combo.className = "ComboBox";
    combo.id = 1000;
    combo.style = 0x50210003;
    combo.x = 32;
    combo.y = 5;
    combo.cx = 48;
    combo.cy = 84;
    DialogItemTemplate icon;
    icon.className = "Static";
    icon.id = 0xFFFFFFFF;
    // A numbered key instead of a string, so the round trip covers that form of item text too.
    icon.text = ResourceKey::FromId(2);
    dialog.items = {combo, icon};
    return dialog;
}
} // namespace

TEST(DialogTemplateTest, TemplateReadsBackAsWritten)
{
    const std::vector<BYTE> bytes = EncodeDialogTemplate(SampleDialog());
    DialogTemplate dialog;
    ASSERT_TRUE(DecodeDialogTemplate(bytes.data(), bytes.size(), dialog));
    EXPECT_TRUE(dialog.extended);
    EXPECT_EQ(dialog.style, 0x80C800C0u);
    EXPECT_EQ(dialog.exStyle, 0x200u);
    EXPECT_EQ(dialog.x, -5);
    EXPECT_EQ(dialog.cy, 68);
    EXPECT_TRUE(dialog.menu.Matches(ResourceKey::FromId(3)));
    EXPECT_EQ(dialog.caption, "Edit Argument");
    EXPECT_EQ(dialog.weight, 700);
    EXPECT_EQ(dialog.italic, 1);
    EXPECT_EQ(dialog.charSet, 238);
    EXPECT_EQ(dialog.faceName, "MS Sans Serif");
    ASSERT_EQ(dialog.items.size(), 2u);
    const DialogItemTemplate* combo = dialog.FindItem(1000);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->className, "ComboBox");
    EXPECT_EQ(combo->style, 0x50210003u);
    EXPECT_EQ(combo->cy, 84);
    EXPECT_TRUE(dialog.items[1].text.Matches(ResourceKey::FromId(2)));
    // No sample item has id 1001, and the lookup answers that with null.
    EXPECT_EQ(dialog.FindItem(1001), nullptr);
}

TEST(DialogTemplateTest, DamagedTemplatesAreRefused)
{
    std::vector<BYTE> bytes = EncodeDialogTemplate(SampleDialog());
    DialogTemplate dialog;
    // Each proper prefix must fail, from zero bytes up to one byte short.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(DecodeDialogTemplate(bytes.data(), size, dialog)) << size;
    std::vector<BYTE> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeDialogTemplate(longer.data(), longer.size(), dialog));
    // The longer buffer was a copy, so this changed first byte is the sole damage in the last
    // check.
    bytes[0] = 2;
    EXPECT_FALSE(DecodeDialogTemplate(bytes.data(), bytes.size(), dialog));
}
