// The settings file "korvo.cof": the version 318 layout at its offsets (golden bytes from a
// builder written here from the layout table), every older layout the reader converts (one
// hand-built fixture per step), the stored forms of the password block and the level records,
// missing, newer and short files, write failures and the file's mode.
#include "korvo/app/CofSettings.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/app/RecipeCatalogue.h"
#include "korvo/util/RegistrySettings.h"
#include "korvo/model/ServerList.h"
#include "korvo/model/SysDescription.h"

#include "platform/base/Path.h"

#include "tests/support/FreshInstallation.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include "tests/support/KillDuringSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// Stands in for the program's string table, so the tests can check exact message texts. An id
// outside this list returns FALSE and leaves the output string untouched.
BOOL Texts(UINT id, CString& out)
{
    switch (id)
    {
    case 10105:
        out = "settings missing";
        return TRUE;
    case 10283:
        out = "settings too new";
        return TRUE;
    case 10224:
        out = "Engineer";
        return TRUE;
    case 10225:
        // The trailing space matters: the default names are built as this text plus a two-digit
        // number, so record 0 becomes "Level 01".
        out = "Level ";
        return TRUE;
    case 10226:
        out = "Observer";
        return TRUE;
    case 10227:
        out = "Nobody";
        return TRUE;
    default:
        return FALSE;
    }
}

// The step is even and the noise stream starts at 0, so the noise never sets bit 0 of a byte. That
// bit is the only part of the first 20 rights that survives a read.
constexpr unsigned char kNoiseStep = 0x6A;
// A fixed salt, so that the digests made here do not depend on random input.
const BYTE kSalt[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

struct FontFields
{
    // In file order: height, width, escapement, orientation and weight, as ToLogFont() assigns
    // them. The eight single bytes that follow run from italic to pitch and family.
    int32_t numbers[5];
    unsigned char bytes[8];
    std::string face;
};

// Every value the file holds, as the layout table lists them.
struct Fields
{
    std::string project;
    // One slot of 32 bytes for each level from 0 to 18. There is one more slot than there are
    // level records, because the records stop at 17.
    std::array<PasswordSlot, 19> slots;
    uint16_t level = 0;
    uint16_t autostart = 0;
    // Indexed by record, then by right. The first 20 rights of a record are stored with noise and
    // the other 20 as plain numbers, so only the latter can carry a value beyond 0 or 1.
    std::array<std::array<uint32_t, 40>, 18> rights{};
    std::array<std::string, 18> names;
    int32_t dayChange[3];
    uint16_t dayFile[4];
    uint16_t mainOptions[5];
    int16_t projectIndex = 0;
    int16_t variantIndex = 0;
    uint16_t projectSource = 0;
    uint16_t warning[4];
    uint32_t colours[8];
    FontFields fonts[4];
    uint16_t graphWords[2];
    int32_t graphLongs[4];
    uint16_t graphWords2[3];
    int32_t graphLongs2[2];
    // This value, the three colours and the six spare bytes form the second graph block. It is
    // complete from version 250, a single 16-bit word in 235 to 249, and absent before that.
    int32_t blockValue = 0;
    int32_t blockColours[3];
    unsigned char blockSpare[6];
    // The number in such a name is the field's offset in the version 318 layout. For example w4703
    // follows the six spare bytes at 4697, and l4715 follows the four page view words at 4707.
    uint16_t w4703 = 0, w4705 = 0;
    uint16_t pageView[4];
    int32_t l4715 = 0;
    uint16_t w4719 = 0;
    uint16_t oldDayFiles[2];
    uint16_t w4725 = 0, w4727 = 0;
    std::string report;
    uint16_t shift[6];
    uint16_t events[13];
    int32_t longs[13];
    uint16_t w4883 = 0;
    int32_t archive[2];
    int32_t l4893 = 0, l4897 = 0, l4901 = 0;
    std::string library;
};

// Distinct values in every field, so that a field read from the wrong place shows.
Fields SampleFields()
{
    // The counter starts at 1000 and stays below 1100, so each counted value also fits the 16-bit
    // fields without loss. The static slots are built once per process, while the rest is filled
    // anew for each call.
    Fields f;
    int next = 1000;
    auto n = [&next] { return next++; };
    f.project = "\\home\\op\\plant\\boiler.KPR";
    // Salted slots; only level 6 holds a real digest (of "pw6"), the others stand for digests
    // as stored bytes: hashing is slow on purpose.
    static const std::array<PasswordSlot, 19> slots = [] {
        // Built on the first call only, so the slow hash for level 6 runs once however many tests
        // ask for sample fields.
        std::array<PasswordSlot, 19> made;
        for (int i = 0; i < 19; ++i)
        {
            made[i].bytes[0] = PasswordSlot::kSaltedMarker;
            // Slot i holds i * 16 + b at byte b, so slot 2 starts 1, 33, 34. Slots that were
            // swapped or shifted while reading would therefore not compare equal.
            for (int b = 1; b < 32; ++b)
                made[i].bytes[b] = static_cast<BYTE>(i * 16 + b);
        }
        EXPECT_TRUE(MakePasswordSlot("pw6", kSalt, made[6]));
        return made;
    }();
    f.slots = slots;
    f.level = 4;
    f.autostart = 1;
    for (int r = 0; r < 18; ++r)
    {
        for (int i = 0; i < 40; ++i)
            f.rights[r][i] =
                i < 20 ? static_cast<uint32_t>((r + i) % 3 == 0) : static_cast<uint32_t>(r * 100 + i);
        // The name contains a two-byte UTF-8 character, so the name fields are also tested with
        // text outside ASCII. With a two-digit number it takes 9 bytes, well inside the 32 of the
        // field.
        f.names[r] = "N\xC3\xA1zev " + std::to_string(r);
    }
    for (auto& v : f.dayChange)
        v = n();
    for (auto& v : f.dayFile)
        v = static_cast<uint16_t>(n());
    for (auto& v : f.mainOptions)
        v = static_cast<uint16_t>(n());
    f.projectIndex = 1;
    // The running index over all recipes' variants: recipe A has 2, so 3 is the second variant of
    // B, the recipe at index 1. Tests for versions before 304 replace it with the index within the
    // recipe.
    f.variantIndex = 3;
    f.projectSource = 0;
    for (auto& v : f.warning)
        v = static_cast<uint16_t>(n());
    for (auto& v : f.colours)
        v = static_cast<uint32_t>(n()) * 0x10101u;
    const char* faces[4] = {"Arial", "Courier New", "DejaVu Sans", "Times"};
    for (int i = 0; i < 4; ++i)
    {
        // The height is negative on purpose. Before version 250 it is stored in 16 bits, and the
        // reader has to extend the sign to get -10 back from 0xFFF6.
        f.fonts[i] = FontFields{{-(10 + i), i, 900 * i, 0, 400 + 100 * i},
                                {static_cast<unsigned char>(i & 1), 0, 1, 238, 3, 2, 1, 0x22},
                                faces[i]};
    }
    for (auto& v : f.graphWords)
        v = static_cast<uint16_t>(n());
    for (auto& v : f.graphLongs)
        v = -n();
    for (auto& v : f.graphWords2)
        v = static_cast<uint16_t>(n());
    for (auto& v : f.graphLongs2)
        v = n();
    f.blockValue = n();
    for (auto& v : f.blockColours)
        v = n();
    for (int i = 0; i < 6; ++i)
        f.blockSpare[i] = static_cast<unsigned char>(0xA0 + i);
    f.w4703 = static_cast<uint16_t>(n());
    f.w4705 = static_cast<uint16_t>(n());
    for (auto& v : f.pageView)
        v = static_cast<uint16_t>(n());
    f.l4715 = n();
    f.w4719 = static_cast<uint16_t>(n());
    for (auto& v : f.oldDayFiles)
        v = static_cast<uint16_t>(n());
    f.w4725 = static_cast<uint16_t>(n());
    f.w4727 = static_cast<uint16_t>(n());
    f.report = "Shift report %d";
    for (auto& v : f.shift)
        v = static_cast<uint16_t>(n());
    for (auto& v : f.events)
        v = static_cast<uint16_t>(n());
    // Overrides the counted value. With bit 1 clear, the conversion of files before version 315,
    // which adds bit 1 when bit 0 is set, becomes visible as a change from 1 to 3.
    f.events[7] = 0x0001; // alarm sound flags: bit 0 only
    for (auto& v : f.longs)
        v = n();
    f.w4883 = static_cast<uint16_t>(n());
    for (auto& v : f.archive)
        v = n();
    f.l4893 = n();
    f.l4897 = n();
    f.l4901 = n();
    f.library = "\\home\\op\\lib\\valves.KGL";
    return f;
}

// ---- the file as the layout table gives it, written independently of the reader

class Builder
{
public:
    // Appends the low byte only. The wider writers are built on this one and put the low byte
    // first, so 0x0102 is stored as 02 01 whatever the byte order of the machine.
    void U8(unsigned v) { bytes.push_back(static_cast<unsigned char>(v)); }
    void U16(unsigned v)
    {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    // Writes a fixed-size text field padded with zeros. The text must not be longer than the
    // field, since it is copied without a check, and it needs one byte less to leave room for a
    // terminator.
    void Field(const std::string& text, std::size_t size)
    {
        Bytes field(size, 0);
        std::memcpy(field.data(), text.data(), text.size());
        Raw(field);
    }
    void Raw(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    Bytes bytes;
};

// Replaces each byte by the sum, modulo 256, of itself and all bytes before it: 1, 2, 3 becomes 1,
// 3, 6. The first byte stays as it is. The block is taken by value, so the caller's bytes do not
// change.
Bytes RunningSum(Bytes block)
{
    // Has to run forwards, because block[i - 1] must already hold its sum. The tests undo it by
    // subtracting from the last byte to the first, for the same reason.
    for (std::size_t i = 1; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(block[i] + block[i - 1]);
    return block;
}

// Joins the 19 slots to 608 bytes before summing. The sum runs across slot borders, so a change to
// one byte of a slot changes all stored bytes after it, and the block can only be decoded from its
// beginning.
Bytes PasswordBlock(const std::array<PasswordSlot, 19>& slots)
{
    Bytes plain;
    for (const PasswordSlot& s : slots)
        plain.insert(plain.end(), s.bytes, s.bytes + 32);
    return RunningSum(plain);
}

// Builds the 18 level records, each with 40 rights and a 32-byte name. With rightSize 4 a record
// takes 192 bytes and the block 3456. With 2, as before version 250, it is 112 and 2016.
Bytes LevelRecords(const Fields& f, int rightSize)
{
    Builder b;
    // Declared outside the record loop because the stream is not restarted for each record. With
    // four-byte rights, the first byte of record 1 gets the value after 80 steps, which is 0x20.
    unsigned char noise = 0;
    for (int r = 0; r < 18; ++r)
    {
        const std::size_t start = b.bytes.size();
        for (int i = 0; i < 40; ++i)
            rightSize == 4 ? b.U32(f.rights[r][i]) : b.U16(f.rights[r][i]);
        // Counts bytes, not rights: the noise covers the first 20 rights whole, which is 80 bytes
        // at four per right and 40 at two. The remaining rights and the name stay plain.
        for (int i = 0; i < 20 * rightSize; ++i)
        {
            b.bytes[start + i] |= noise;
            noise = static_cast<unsigned char>(noise + kNoiseStep);
        }
        b.Field(f.names[r], 32);
    }
    // The sum comes last, over noise and names alike. A reader therefore has to take differences
    // first and only then mask the first 20 rights.
    return RunningSum(b.bytes);
}

// Writes 60 bytes for a font with 32-bit numbers, or 50 when older is set and the five numbers
// shrink to 16 bits. The eight bytes and the 32-byte face are the same in both.
void Font(Builder& b, const FontFields& font, bool older)
{
    for (int32_t v : font.numbers)
        older ? b.U16(static_cast<uint16_t>(v)) : b.U32(static_cast<uint32_t>(v));
    for (unsigned char c : font.bytes)
        b.U8(c);
    b.Field(font.face, 32);
}

// Writes a file of version 233 or later. The version decides the width of rights and fonts, how
// much of the second graph block is present, and which fields are appended at the end. For 318 the
// result has 5161 bytes.
Bytes CurrentLayout(const Fields& f, int version)
{
    Builder b;
    // The header takes 7 bytes with its terminator, provided the version has three digits. The
    // offsets used in the tests rely on that.
    for (char c : "COF" + std::to_string(version))
        b.U8(static_cast<unsigned char>(c));
    b.U8(0);
    b.Field(f.project, 256);
    b.Raw(PasswordBlock(f.slots));
    // At offset 871 in each version written here, since the header, project path and password
    // block before it (7 + 256 + 608 bytes) do not depend on the version.
    b.U16(f.level);
    b.U16(f.autostart);
    b.Raw(LevelRecords(f, version < 250 ? 2 : 4));
    for (auto v : f.dayChange)
        b.U32(static_cast<uint32_t>(v));
    for (auto v : f.dayFile)
        b.U16(v);
    for (auto v : f.mainOptions)
        b.U16(v);
    b.U16(static_cast<uint16_t>(f.projectIndex));
    b.U16(static_cast<uint16_t>(f.variantIndex));
    b.U16(f.projectSource);
    for (auto v : f.warning)
        b.U16(v);
    for (auto v : f.colours)
        b.U32(v);
    for (const FontFields& font : f.fonts)
        Font(b, font, version < 250);
    for (auto v : f.graphWords)
        b.U16(v);
    for (auto v : f.graphLongs)
        b.U32(static_cast<uint32_t>(v));
    for (auto v : f.graphWords2)
        b.U16(v);
    for (auto v : f.graphLongs2)
        b.U32(static_cast<uint32_t>(v));
    // Three cases: 22 bytes from version 250, one word from 235 to 249, and nothing before.
    // Everything after this point moves accordingly.
    if (version >= 250)
    {
        b.U32(static_cast<uint32_t>(f.blockValue));
        for (auto v : f.blockColours)
            b.U32(static_cast<uint32_t>(v));
        for (auto v : f.blockSpare)
            b.U8(v);
    }
    else if (version >= 235)
    {
        b.U16(static_cast<uint16_t>(f.blockValue));
    }
    b.U16(f.w4703);
    b.U16(f.w4705);
    for (auto v : f.pageView)
        b.U16(v);
    b.U32(static_cast<uint32_t>(f.l4715));
    b.U16(f.w4719);
    for (auto v : f.oldDayFiles)
        b.U16(v);
    b.U16(f.w4725);
    b.U16(f.w4727);
    b.Field(f.report, 64);
    for (auto v : f.shift)
        b.U16(v);
    for (auto v : f.events)
        b.U16(v);
    for (auto v : f.longs)
        b.U32(static_cast<uint32_t>(v));
    b.U16(f.w4883);
    for (auto v : f.archive)
        b.U32(static_cast<uint32_t>(v));
    b.U32(static_cast<uint32_t>(f.l4893));
    // These last fields were appended one version at a time, so an older file simply ends earlier
    // and no earlier offset moves.
    if (version >= 316)
        b.U32(static_cast<uint32_t>(f.l4897));
    if (version >= 317)
        b.U32(static_cast<uint32_t>(f.l4901));
    if (version >= 318)
        b.Field(f.library, 256);
    return b.bytes;
}

// The old layout (versions 0 and 100 to 232): seven complemented passwords among the first
// fields, three level names and two rights values.
struct OldFields
{
    // The first six end up as levels 0 to 5 and the last as level 18, as the conversion test
    // checks.
    std::string passwords[7];
    std::string names[3];
    uint16_t rightsA = 0;
    uint16_t rightsB = 0;
};

// Differs from CurrentLayout() in more than the passwords: the project path comes after them,
// there is no block of level records, and the file ends after the old day file options. Later
// fields can only come from defaults.
Bytes OldLayout(const Fields& f, const OldFields& old, int version)
{
    Builder b;
    // Version 0 stands for files written without any header, which begin directly with the first
    // password field.
    if (version > 0)
    {
        for (char c : "COF" + std::to_string(version))
            b.U8(static_cast<unsigned char>(c));
        b.U8(0);
    }
    auto password = [&](int i) {
        Bytes field(128, 0);
        std::memcpy(field.data(), old.passwords[i].data(), old.passwords[i].size());
        // The whole field is complemented, padding included, so the unused bytes are stored as
        // 0xFF and an empty password is 128 such bytes.
        for (auto& c : field)
            c = static_cast<unsigned char>(~c);
        b.Raw(field);
    };
    // The access level and the autostart word lie between the first passwords, so the seven fields
    // cannot be written in one loop.
    password(0);
    b.U16(f.level);
    password(1);
    b.U16(f.autostart);
    for (int i = 2; i < 7; ++i)
        password(i);
    b.Field(f.project, 256);
    for (auto v : f.dayChange)
        b.U32(static_cast<uint32_t>(v));
    for (auto v : f.dayFile)
        b.U16(v);
    for (auto v : f.mainOptions)
        b.U16(v);
    for (const std::string& name : old.names)
        b.Field(name, 32);
    // Up to version 231 a block of 256 bytes lies here that the reader has to skip. The filler is
    // not zero, so a wrong skip would show up as 0x5A5A in the indexes that follow.
    if (version <= 231)
        b.Raw(Bytes(256, 0x5A));
    b.U16(static_cast<uint16_t>(f.projectIndex));
    b.U16(static_cast<uint16_t>(f.variantIndex));
    b.U16(f.projectSource);
    b.U16(f.warning[0]);
    b.U16(f.warning[1]);
    // The two rights words sit in the middle of the four warning window options, so a reader has
    // to split those options into two pairs.
    b.U16(old.rightsA);
    b.U16(old.rightsB);
    b.U16(f.warning[2]);
    b.U16(f.warning[3]);
    for (auto v : f.colours)
        b.U32(v);
    // The old layout has 32-bit font numbers, like version 250 and later. Only versions 233 to 249
    // use the 16-bit form.
    for (const FontFields& font : f.fonts)
        Font(b, font, false);
    for (auto v : f.graphWords)
        b.U16(v);
    for (auto v : f.graphLongs)
        b.U32(static_cast<uint32_t>(v));
    for (auto v : f.graphWords2)
        b.U16(v);
    for (auto v : f.graphLongs2)
        b.U32(static_cast<uint32_t>(v));
    b.U16(f.w4703);
    b.U16(f.w4705);
    for (auto v : f.pageView)
        b.U16(v);
    b.U32(static_cast<uint32_t>(f.l4715));
    b.U16(f.w4719);
    for (auto v : f.oldDayFiles)
        b.U16(v);
    return b.bytes;
}

// Gives the font the reader should produce from the sample fields. The face must be short enough
// for lfFaceName, terminator included, because it is copied without a limit.
LOGFONT ToLogFont(const FontFields& font)
{
    LOGFONT lf{};
    lf.lfHeight = font.numbers[0];
    lf.lfWidth = font.numbers[1];
    lf.lfEscapement = font.numbers[2];
    lf.lfOrientation = font.numbers[3];
    lf.lfWeight = font.numbers[4];
    // Walks over the eight BYTE members of LOGFONT that follow each other from lfItalic to
    // lfPitchAndFamily, in the order in which the file stores them.
    BYTE* bytes = &lf.lfItalic;
    for (int i = 0; i < 8; ++i)
        bytes[i] = font.bytes[i];
    std::strcpy(lf.lfFaceName, font.face.c_str());
    return lf;
}

// Compares member by member and the face as a string, so bytes behind the terminator of a face
// name do not make two equal fonts differ.
bool SameFont(const LOGFONT& a, const LOGFONT& b)
{
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strcmp(a.lfFaceName, b.lfFaceName) == 0;
}

// Gives each test a folder of its own, a fresh installation with known initial passwords, and
// settings connected to the frame state and recipe list held here. Apply() fills them before a
// save, and ExpectRead() or ExpectMissingFileDefaults() checks them after a load.
class CofSettingsTest : public testing::Test
{
protected:
    // The previous loader is saved in the initialiser list, before the body installs Texts, so
    // that the destructor can put it back.
    CofSettingsTest() : m_previousLoader(GetStringLoader()), m_settings(m_folders, m_state, m_recipes)
    {
        SetStringLoader(Texts);
        korvo::test::StartFromFreshInstallation();
        m_folder = korvo::test::NewTestFolder();
        m_folders.m_exeFile = SystemPath(m_folder);
        m_folders.m_archiveFile = SystemPath(m_folder) + "\\archive";
        m_settings.SetCofDefaults();
        // Collects the messages instead of showing them, so a test can check both their text and
        // that none appeared.
        m_settings.m_showMessage = [this](const CString& text) { m_shown.push_back(text.Str()); };
        // Recipes A (2 variants) and B (3 variants), so that the stored indexes stay.
        for (int r = 0; r < 2; ++r)
        {
            auto* recipe = new COneMainGr;
            recipe->m_strName = r == 0 ? "A" : "B";
            // Gives A two variants and B three, so the running indexes 0 and 1 belong to A and 2
            // to 4 to B. The stored pair 1 and 3 is therefore valid.
            for (int v = 0; v < 2 + r; ++v)
                recipe->AddVariant(new COneSecGr("v", "\\v.KDF"));
            m_recipes.m_recipes.Add(recipe);
        }
        // The installation's initial passwords: levels 0 and 7 set, the others locked.
        EXPECT_TRUE(MakePasswordSlot("initial-0", kSalt, m_initial[0]));
        EXPECT_TRUE(MakePasswordSlot("initial-7", kSalt, m_initial[7]));
        EXPECT_EQ(SaveInitialPasswords(m_initial), ERROR_SUCCESS);
    }
    ~CofSettingsTest() override { SetStringLoader(m_previousLoader); }

    std::string FilePath() const { return m_folder + "/korvo.cof"; }
    void WriteFile(const Bytes& bytes) { korvo::test::WriteBytes(FilePath(), bytes); }
    Bytes ReadFile() const { return korvo::test::ReadBytes(FilePath()); }

    // Puts the sample values into the settings.
    void Apply(const Fields& f)
    {
        CCofSettings& s = m_settings;
        s.m_projectName = f.project.c_str();
        for (int i = 0; i < 19; ++i)
            s.m_passwordSlots[i] = f.slots[i];
        // The access level, run flag and level records belong to the frame state, and the two
        // indexes to the recipe list. The settings object saves them from there, not from members
        // of its own.
        m_state.m_accessLevel = f.level;
        // The autostart word goes into the run flag, since that is what a save stores. A load
        // delivers the stored word in m_autoStart instead, which is where ExpectRead() looks for
        // it.
        m_state.m_runFlag = f.autostart;
        for (int r = 0; r < 18; ++r)
        {
            for (int i = 0; i < 40; ++i)
                m_state.m_levelRecords[r].rights[i] = static_cast<LONG>(f.rights[r][i]);
            // Clears the name first, so that it is padded with zeros just as Builder::Field() pads
            // it and leftovers of a longer name cannot disturb the byte comparison.
            std::memset(m_state.m_levelRecords[r].name, 0, 32);
            std::strcpy(m_state.m_levelRecords[r].name, f.names[r].c_str());
        }
        std::copy(std::begin(f.dayChange), std::end(f.dayChange), s.m_dayChange);
        s.m_dayArchiveYear = f.dayFile[0];
        s.m_dayArchiveMonth = f.dayFile[1];
        s.m_dayArchiveDay = f.dayFile[2];
        s.m_dayArchiveSequence = f.dayFile[3];
        std::copy(std::begin(f.mainOptions), std::end(f.mainOptions), s.m_mainOptions);
        m_recipes.m_projectIndex = f.projectIndex;
        m_recipes.m_variantIndex = f.variantIndex;
        s.m_projectSource = f.projectSource;
        std::copy(std::begin(f.warning), std::end(f.warning), s.m_warningWindowOptions);
        std::copy(std::begin(f.colours), std::end(f.colours), s.m_graphColours);
        for (int i = 0; i < 4; ++i)
            s.m_graphFonts[i] = ToLogFont(f.fonts[i]);
        std::copy(std::begin(f.graphWords), std::end(f.graphWords), s.m_graphWords);
        std::copy(std::begin(f.graphLongs), std::end(f.graphLongs), s.m_graphLongs);
        std::copy(std::begin(f.graphWords2), std::end(f.graphWords2), s.m_graphWords2);
        std::copy(std::begin(f.graphLongs2), std::end(f.graphLongs2), s.m_graphLongs2);
        s.m_graphBlockValue = f.blockValue;
        std::copy(std::begin(f.blockColours), std::end(f.blockColours), s.m_graphBlockColours);
        std::copy(std::begin(f.blockSpare), std::end(f.blockSpare), s.m_graphBlockSpare);
        s.m_archivePageOption = f.w4703;
        s.m_graphOption = f.w4705;
        std::copy(std::begin(f.pageView), std::end(f.pageView), s.m_pageViewOptions);
        s.m_spareOption = f.l4715;
        s.m_operatorToolOption = f.w4719;
        std::copy(std::begin(f.oldDayFiles), std::end(f.oldDayFiles), s.m_oldDayFileOptions);
        s.m_autoActionOption = f.w4725;
        s.m_ddeWarningOption = f.w4727;
        s.m_reportText = f.report.c_str();
        std::copy(std::begin(f.shift), std::end(f.shift), s.m_shiftReportValues);
        std::copy(std::begin(f.events), std::end(f.events), s.m_eventValues);
        std::copy(std::begin(f.longs), std::end(f.longs), s.m_longOptions);
        s.m_alarmExplanationOption = f.w4883;
        std::copy(std::begin(f.archive), std::end(f.archive), s.m_archiveOptions);
        s.m_dayArchiveValue = f.l4893;
        s.m_value316 = f.l4897;
        s.m_dayArchiveOption = f.l4901;
        s.m_graphicLibraryPath = f.library.c_str();
    }

    // The fields a current layout of this version holds, compared with what was read.
    void ExpectRead(const Fields& f, int version)
    {
        const CCofSettings& s = m_settings;
        EXPECT_EQ(s.m_projectName, f.project.c_str());
        for (int i = 0; i < 19; ++i)
            EXPECT_TRUE(s.m_passwordSlots[i] == f.slots[i]) << "slot " << i;
        EXPECT_EQ(m_state.m_accessLevel, f.level);
        EXPECT_EQ(s.m_autoStart, f.autostart);
        for (int r = 0; r < 18; ++r)
        {
            for (int i = 0; i < 40; ++i)
            {
                // The base value comes first and the conversions may then override it. Before
                // version 307 right 30 is a copy of right 10, and before 314 right 31 is granted
                // to all records.
                LONG expected = static_cast<LONG>(version < 250 ? f.rights[r][i] & 0xFFFF : f.rights[r][i]);
                if (i == 30 && version < 307)
                    expected = static_cast<LONG>(f.rights[r][10]);
                if (i == 31 && version < 314)
                    expected = 1;
                EXPECT_EQ(m_state.m_levelRecords[r].rights[i], expected) << "record " << r << " right " << i;
            }
            EXPECT_STREQ(m_state.m_levelRecords[r].name, f.names[r].c_str());
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.m_dayChange[i], f.dayChange[i]);
        EXPECT_EQ(s.m_dayArchiveYear, 0); // a new day file is started
        EXPECT_EQ(s.m_dayArchiveMonth, f.dayFile[1]);
        EXPECT_EQ(s.m_dayArchiveDay, f.dayFile[2]);
        EXPECT_EQ(s.m_dayArchiveSequence, f.dayFile[3]);
        // The path is made from the stored day, with the month counted from 0. The sample's 1004,
        // 1005 and 1006 give the name "010051005.1006" in the archive folder.
        EXPECT_EQ(s.m_dayArchivePath,
                  m_folders.m_archiveFile +
                      FormatString("\\0%02d%02d.%d", f.dayFile[1] + 1, f.dayFile[2], f.dayFile[3]));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(s.m_mainOptions[i], f.mainOptions[i]);
        EXPECT_EQ(m_recipes.m_projectIndex, f.projectIndex);
        // Before 304 the index was the variant within the recipe: B's second is 2 + 1.
        EXPECT_EQ(m_recipes.m_variantIndex, version < 304 ? 2 + f.variantIndex : f.variantIndex);
        EXPECT_EQ(s.m_projectSource, f.projectSource);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.m_warningWindowOptions[i], f.warning[i]);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(s.m_graphColours[i], f.colours[i]);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(SameFont(s.m_graphFonts[i], ToLogFont(f.fonts[i]))) << "font " << i;
        EXPECT_EQ(s.m_graphWords[1], f.graphWords[1]);
        EXPECT_EQ(s.m_graphLongs[3], f.graphLongs[3]);
        EXPECT_EQ(s.m_graphWords2[2], f.graphWords2[2]);
        EXPECT_EQ(s.m_graphLongs2[1], f.graphLongs2[1]);
        if (version >= 250)
        {
            EXPECT_EQ(s.m_graphBlockValue, f.blockValue);
            EXPECT_EQ(s.m_graphBlockColours[2], f.blockColours[2]);
            EXPECT_EQ(std::memcmp(s.m_graphBlockSpare, f.blockSpare, 6), 0);
        }
        else
        {
            // Versions 235 to 249 bring only the low word of the block value, and older ones leave
            // it 0. The colours have their default of 128 in both cases.
            EXPECT_EQ(s.m_graphBlockValue, version >= 235 ? (f.blockValue & 0xFFFF) : 0);
            EXPECT_EQ(s.m_graphBlockColours[2], 128);
        }
        EXPECT_EQ(s.m_archivePageOption, f.w4703);
        EXPECT_EQ(s.m_graphOption, f.w4705);
        EXPECT_EQ(s.m_pageViewOptions[3], f.pageView[3]);
        EXPECT_EQ(s.m_spareOption, f.l4715);
        EXPECT_EQ(s.m_operatorToolOption, f.w4719);
        EXPECT_EQ(s.m_oldDayFileOptions[1], f.oldDayFiles[1]);
        EXPECT_EQ(s.m_autoActionOption, f.w4725);
        EXPECT_EQ(s.m_ddeWarningOption, f.w4727);
        EXPECT_EQ(s.m_reportText, f.report.c_str());
        EXPECT_EQ(s.m_shiftReportValues[5], f.shift[5]);
        for (int i = 0; i < 13; ++i)
        {
            // Before 315 the first alarm sound flag brings the second.
            const uint16_t expected = i == 7 && version < 315 ? (f.events[i] | 2) : f.events[i];
            EXPECT_EQ(s.m_eventValues[i], expected) << "event value " << i;
        }
        EXPECT_EQ(s.m_longOptions[12], f.longs[12]);
        EXPECT_EQ(s.m_alarmExplanationOption, f.w4883);
        EXPECT_EQ(s.m_archiveOptions[1], f.archive[1]);
        EXPECT_EQ(s.m_dayArchiveValue, f.l4893);
        EXPECT_EQ(s.m_value316, version >= 316 ? f.l4897 : 0);
        EXPECT_EQ(s.m_dayArchiveOption, version >= 317 ? f.l4901 : 0);
        EXPECT_EQ(s.m_graphicLibraryPath, version >= 318 ? f.library.c_str() : "");
    }

    // Defaults that the missing-file case and an absent block give.
    void ExpectMissingFileDefaults()
    {
        // One past the last password slot, so no stored level has this number.
        EXPECT_EQ(m_state.m_accessLevel, 19);
        for (int i = 0; i < 19; ++i)
            EXPECT_TRUE(m_settings.m_passwordSlots[i] == m_initial[i]) << "slot " << i;
        for (int r = 0; r < 18; ++r)
        {
            for (int i = 0; i < 40; ++i)
            {
                // Only the first record has any rights by default. The other 17 start with none.
                const bool granted = r == 0 && (i == 11 || i == 24 || i == 25);
                EXPECT_EQ(m_state.m_levelRecords[r].rights[i], granted ? 1 : 0)
                    << "record " << r << " right " << i;
            }
        }
        EXPECT_STREQ(m_state.m_levelRecords[0].name, "Level 01");
        EXPECT_STREQ(m_state.m_levelRecords[15].name, "Level 16");
        EXPECT_STREQ(m_state.m_levelRecords[16].name, "Observer");
        EXPECT_STREQ(m_state.m_levelRecords[17].name, "Nobody");
        EXPECT_TRUE(m_settings.m_projectName.IsEmpty());
        EXPECT_TRUE(m_settings.m_dayArchivePath.IsEmpty());
        EXPECT_EQ(m_settings.m_projectSource, 1);
        EXPECT_EQ(m_recipes.m_projectIndex, -1);
        EXPECT_EQ(m_settings.m_eventValues[7], 3);
        EXPECT_EQ(m_settings.m_eventValues[9], 0xFFFF);
        EXPECT_EQ(m_settings.m_dayArchiveValue, -1);
        EXPECT_EQ(m_settings.m_graphColours[5], RGB(192, 192, 192));
        EXPECT_STREQ(m_settings.m_graphFonts[2].lfFaceName, "Arial");
        EXPECT_EQ(m_settings.m_graphFonts[2].lfHeight, -13);
    }

    StringLoader m_previousLoader;
    std::string m_folder;
    CRegistrySettings m_folders;
    CMainFrameState m_state;
    CRecipeCatalogue m_recipes;
    // Declared after the folders, state and recipes because it is constructed with them and keeps
    // using them. Members are destroyed in reverse order, so it also goes before they do.
    CCofSettings m_settings;
    // The slots saved as the installation's initial passwords. They are the expected content
    // wherever a file gives no password for a level.
    PasswordSlot m_initial[kPasswordSlotCount];
    std::vector<std::string> m_shown;
};
} // namespace

TEST_F(CofSettingsTest, Version318IsWrittenAtTheOffsetsOfTheLayout)
{
    const Fields f = SampleFields();
    Apply(f);
    korvo::test::LogCapture log;
    ASSERT_TRUE(m_settings.SaveCofFile(TRUE));
    const Bytes written = ReadFile();
    ASSERT_EQ(written.size(), 5161u);
    // Compares all bytes with the independently built file. The checks below then name single
    // offsets, so an error made in both the writer and the builder can still be noticed.
    EXPECT_EQ(written, CurrentLayout(f, 318));
    // A few fields by their offsets, as the other programs that read the file find them.
    EXPECT_EQ(std::string(written.begin(), written.begin() + 7), std::string("COF318\0", 7));
    EXPECT_EQ(written[7], '\\');
    // Can be read without decoding, because the running sum leaves the first byte of a block
    // unchanged.
    EXPECT_EQ(written[263], 0x01); // the first slot's marker
    // Words are stored low byte first. The level at 871 is 4, the autostart word at 873 is 1, and
    // the project index at 4361 is 1.
    EXPECT_EQ(written[871] | written[872] << 8, 4);
    EXPECT_EQ(written[873] | written[874] << 8, 1);
    EXPECT_EQ(written[4361] | written[4362] << 8, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&written[4905])), f.library);
    EXPECT_EQ(log.Count(), 0) << log.Text();
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(CofSettingsTest, WhatIsWrittenIsReadBack)
{
    const Fields f = SampleFields();
    Apply(f);
    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));
    // Wipes the values set by Apply(), so that the comparison can only succeed with what came from
    // the file.
    m_settings.SetCofDefaults();
    korvo::test::LogCapture log;
    EXPECT_TRUE(m_settings.LoadCofFile());
    ExpectRead(f, 318);
    EXPECT_EQ(log.Count(), 0) << log.Text();
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(CofSettingsTest, EveryCurrentLayoutVersionIsReadWithItsDifferences)
{
    // One fixture per step of the layout: 233-234 (no second graph block), 235-249 (112-byte
    // records, 50-byte fonts, one word of the graph block), 250-306, 307-313, 314, 315, 316,
    // 317; before 304 the variant index is within the recipe.
    for (int version : {233, 234, 235, 249, 250, 303, 306, 307, 313, 314, 315, 316, 317, 318})
    {
        // Adds the version to any failure message from the shared checks, which would otherwise
        // not tell which file was read.
        SCOPED_TRACE(version);
        Fields f = SampleFields();
        if (version < 304)
            f.variantIndex = 1; // B's second variant
        WriteFile(CurrentLayout(f, version));
        korvo::test::LogCapture log;
        EXPECT_TRUE(m_settings.LoadCofFile());
        ExpectRead(f, version);
        EXPECT_EQ(log.Count(), 0) << log.Text();
    }
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(CofSettingsTest, AVersion249FileIsWrittenBackInTheCurrentLayout)
{
    Fields f = SampleFields();
    f.variantIndex = 1;
    WriteFile(CurrentLayout(f, 249));
    ASSERT_TRUE(m_settings.LoadCofFile());
    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));
    // What the next write stores: 192-byte records with the converted rights, LOGFONTs, the
    // running variant index, the defaults of the fields the old file lacked.
    Fields expected = f;
    // The file held 1, counted within recipe B. The two variants of A before it make the running
    // index 3.
    expected.variantIndex = 3;
    expected.autostart = 0; // written from the run flag, which is off
    for (auto& rights : expected.rights)
    {
        for (auto& r : rights)
            r &= 0xFFFF;
        // The same conversions as in ExpectRead(): right 30 copies right 10 and right 31 is
        // granted. Once written as version 318 they are stored values and are not converted again.
        rights[30] = rights[10];
        rights[31] = 1;
    }
    expected.events[7] |= 2;
    expected.blockValue &= 0xFFFF;
    for (auto& c : expected.blockColours)
        c = 128;
    for (auto& c : expected.blockSpare)
        c = 0;
    // Loading clears the year so that a new day file is started, and the cleared year is what gets
    // written back.
    expected.dayFile[0] = 0;
    expected.l4897 = 0;
    expected.l4901 = 0;
    expected.library.clear();
    EXPECT_EQ(ReadFile(), CurrentLayout(expected, 318));
}

TEST_F(CofSettingsTest, OldLayoutsAreConverted)
{
    // Pre-header files (version 0), 100 to 231 (with a skipped block) and 232.
    for (int version : {0, 100, 231, 232})
    {
        SCOPED_TRACE(version);
        // A fresh installation no longer has the initial passwords, so they are saved again for
        // each version before the file is read.
        korvo::test::StartFromFreshInstallation();
        ASSERT_EQ(SaveInitialPasswords(m_initial), ERROR_SUCCESS);
        Fields f = SampleFields();
        // The highest level of the old layout. It is expected to become 19 in the new numbering.
        f.level = 6;
        f.variantIndex = 0;
        OldFields old;
        for (int i = 0; i < 7; ++i)
            old.passwords[i] = "old" + std::to_string(i);
        old.passwords[3] = std::string(40, 'x'); // kept to 31 characters
        old.passwords[4] = "";
        old.names[0] = "Shift leader";
        old.names[1] = "Operator";
        old.names[2] = "Maintenance";
        old.rightsA = 1;
        old.rightsB = 0;
        WriteFile(OldLayout(f, old, version));
        korvo::test::LogCapture log;
        EXPECT_TRUE(m_settings.LoadCofFile());
        EXPECT_EQ(log.Count(), 0) << log.Text();

        EXPECT_EQ(m_state.m_accessLevel, 19); // the old top level
        EXPECT_EQ(m_settings.m_autoStart, 1);
        EXPECT_EQ(m_settings.m_projectName, f.project.c_str());
        for (int level : {0, 1, 2, 5})
            EXPECT_TRUE(m_settings.CheckLevelPassword(level, ("old" + std::to_string(level)).c_str()))
                << level;
        // The first 31 characters are now the whole password. Entering the 40 that were once set
        // is refused, since the input is not shortened in the same way.
        EXPECT_TRUE(m_settings.CheckLevelPassword(3, std::string(31, 'x').c_str()));
        EXPECT_FALSE(m_settings.CheckLevelPassword(3, std::string(40, 'x').c_str()));
        // An empty old password stays an empty password and does not lock the level.
        EXPECT_TRUE(m_settings.CheckLevelPassword(4, ""));
        EXPECT_TRUE(m_settings.CheckLevelPassword(18, "old6"));
        // The seventh old password moved to level 18. Levels 6 to 17 have no counterpart in the
        // old file and take the initial passwords, of which only level 7 is set here.
        EXPECT_FALSE(m_settings.CheckLevelPassword(6, "old6"));
        for (int level = 6; level < 18; ++level)
            EXPECT_TRUE(m_settings.m_passwordSlots[level] == m_initial[level]) << level;
        EXPECT_TRUE(m_settings.CheckLevelPassword(7, "initial-7"));

        // The three stored names go to records 1 to 3. Record 0 gets its name from the string
        // table, and records from 4 on keep the numbered default.
        EXPECT_STREQ(m_state.m_levelRecords[0].name, "Engineer");
        EXPECT_STREQ(m_state.m_levelRecords[1].name, "Shift leader");
        EXPECT_STREQ(m_state.m_levelRecords[3].name, "Maintenance");
        EXPECT_STREQ(m_state.m_levelRecords[4].name, "Level 05");
        // Lists the granted rights of a record as indexes, so a failed comparison prints the whole
        // set and not just one differing entry.
        auto granted = [this](int record) {
            std::vector<int> rights;
            for (int i = 0; i < 40; ++i)
            {
                if (m_state.m_levelRecords[record].rights[i])
                    rights.push_back(i);
            }
            return rights;
        };
        // The expected sets hold for the two rights words given above, 1 and 0. Right 30 appears
        // together with right 10, while right 31 is not granted here, unlike in files of version
        // 233 to 313.
        EXPECT_EQ(granted(0),
                  (std::vector<int>{0, 1, 3, 4, 5, 7, 9, 10, 11, 12, 18, 19, 20, 21, 22, 23, 24, 25, 30}));
        EXPECT_EQ(granted(2), (std::vector<int>{7, 10, 11, 18, 19, 20, 21, 22, 23, 25, 30}));
        EXPECT_EQ(granted(16), (std::vector<int>{7, 18, 19, 25}));
        EXPECT_EQ(granted(4), std::vector<int>{});
        EXPECT_EQ(granted(17), std::vector<int>{});

        EXPECT_EQ(m_settings.m_dayChange[2], f.dayChange[2]);
        EXPECT_EQ(m_settings.m_mainOptions[4], f.mainOptions[4]);
        EXPECT_EQ(m_recipes.m_projectIndex, 1);
        EXPECT_EQ(m_recipes.m_variantIndex, 2); // recipe 1, variant 0
        EXPECT_EQ(m_settings.m_projectSource, 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_settings.m_warningWindowOptions[i], f.warning[i]);
        EXPECT_EQ(m_settings.m_graphColours[7], f.colours[7]);
        EXPECT_TRUE(SameFont(m_settings.m_graphFonts[3], ToLogFont(f.fonts[3])));
        EXPECT_EQ(m_settings.m_graphLongs2[1], f.graphLongs2[1]);
        EXPECT_EQ(m_settings.m_oldDayFileOptions[1], f.oldDayFiles[1]);
        // Fields the old layout does not have keep their defaults.
        EXPECT_EQ(m_settings.m_autoActionOption, 0);
        EXPECT_EQ(m_settings.m_ddeWarningOption, 1);
        EXPECT_EQ(m_settings.m_eventValues[6], 100);
        EXPECT_EQ(m_settings.m_dayArchiveValue, -1);
        EXPECT_EQ(m_settings.m_graphBlockColours[0], 128);
    }
}

TEST_F(CofSettingsTest, AClearSlotAdmitsItsPasswordAndIsWrittenSalted)
{
    Fields f = SampleFields();
    // Puts a password in readable form into one slot of an otherwise salted block. The reader has
    // to accept both kinds next to each other.
    ASSERT_TRUE(MakeClearPasswordSlot("shift-B", f.slots[5]));
    WriteFile(CurrentLayout(f, 318));
    ASSERT_TRUE(m_settings.LoadCofFile());
    EXPECT_TRUE(m_settings.m_passwordSlots[5].IsClear());
    EXPECT_TRUE(m_settings.CheckLevelPassword(5, "shift-B"));
    EXPECT_FALSE(m_settings.CheckLevelPassword(5, "shift-b"));
    EXPECT_TRUE(m_settings.CheckLevelPassword(6, "pw6"));
    // Valid levels are 0 to 18. Numbers on either side are refused even with an empty password.
    EXPECT_FALSE(m_settings.CheckLevelPassword(19, ""));
    EXPECT_FALSE(m_settings.CheckLevelPassword(-1, ""));

    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));
    // Saving also replaces the slot in memory, so the settings and the file agree without a new
    // load.
    EXPECT_TRUE(m_settings.m_passwordSlots[5].IsSalted());
    // Neither the stored block nor its decoded form hold the text.
    Bytes written = ReadFile();
    Bytes block(written.begin() + 263, written.begin() + 871);
    // Undoes the running sum from the end, so block[i - 1] still holds its stored sum when it is
    // subtracted. The loop stops at index 1 because the first byte was never changed.
    for (std::size_t i = block.size(); i-- > 1;)
        block[i] = static_cast<unsigned char>(block[i] - block[i - 1]);
    EXPECT_EQ(block[5 * 32], 0x01);
    // The raw file alone would prove little, since the running sum also disguises readable text.
    // The decoded block is therefore searched as well. The end is moved back by one to leave out
    // the literal's terminator.
    for (const Bytes* b : {&written, &block})
        EXPECT_EQ(std::search(b->begin(), b->end(), std::begin("shift-B"), std::end("shift-B") - 1),
                  b->end());

    m_settings.SetCofDefaults();
    ASSERT_TRUE(m_settings.LoadCofFile());
    EXPECT_TRUE(m_settings.m_passwordSlots[5].IsSalted());
    EXPECT_TRUE(m_settings.CheckLevelPassword(5, "shift-B"));
    // The other slots are written as they were.
    EXPECT_TRUE(m_settings.m_passwordSlots[6] == f.slots[6]);
}

TEST_F(CofSettingsTest, TheFirst20RightsCarryNoiseAndOnlyBitZero)
{
    Fields f = SampleFields();
    Apply(f);
    // Only whether one of the first 20 rights is nonzero is stored, so 3 and 2 both come back as
    // 1. Rights from 20 on keep their full 32 bits.
    m_state.m_levelRecords[2].rights[3] = 3;  // noisy: read back as 1
    m_state.m_levelRecords[2].rights[4] = 2;  // noisy: granted stays granted
    m_state.m_levelRecords[2].rights[25] = 3; // plain
    m_state.m_levelRecords[2].rights[26] = 0x10203;
    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));

    const Bytes written = ReadFile();
    // The level records take bytes 875 to 4330: 18 records of 192 bytes each.
    Bytes block(written.begin() + 875, written.begin() + 4331);
    for (std::size_t i = block.size(); i-- > 1;)
        block[i] = static_cast<unsigned char>(block[i] - block[i - 1]);
    // Noise: every byte of the first 80 of a record is the right's byte OR an even byte of a
    // stream that starts at 0 and steps by 0x6A.
    unsigned char noise = 0;
    int noisy = 0;
    for (int r = 0; r < 18; ++r)
    {
        for (int b = 0; b < 80; ++b)
        {
            // A right is stored low byte first, so only the first of its four bytes can have bit 0
            // set. The other three consist of noise alone.
            const unsigned char plain = b % 4 == 0 && m_state.m_levelRecords[r].rights[b / 4] ? 1 : 0;
            EXPECT_EQ(block[r * 192 + b], plain | noise) << "record " << r << " byte " << b;
            noisy += (block[r * 192 + b] & 0xFE) != 0;
            noise = static_cast<unsigned char>(noise + 0x6A);
        }
    }
    // Guards against a writer that leaves the noise out. The stream is zero once in 128 steps, so
    // of the 1440 bytes 12 get no noise and 1428 count as noisy.
    EXPECT_GT(noisy, 1000);
    // Right 25 of record 2 lies behind the 20 noisy ones, so its low byte is found unaltered after
    // decoding.
    EXPECT_EQ(block[2 * 192 + 25 * 4], 3);

    m_settings.SetCofDefaults();
    ASSERT_TRUE(m_settings.LoadCofFile());
    EXPECT_EQ(m_state.m_levelRecords[2].rights[3], 1);
    EXPECT_EQ(m_state.m_levelRecords[2].rights[4], 1);
    EXPECT_EQ(m_state.m_levelRecords[2].rights[25], 3);
    EXPECT_EQ(m_state.m_levelRecords[2].rights[26], 0x10203);
}

TEST_F(CofSettingsTest, RunModeAtWritingStartsRunModeAtTheNextStart)
{
    Apply(SampleFields());
    // Copying the flag into the 16-bit field would drop this bit and store 0. The writer has to
    // test for nonzero and store 1.
    m_state.m_runFlag = 0x10000; // nonzero in the high half only
    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));
    m_settings.SetCofDefaults();
    ASSERT_TRUE(m_settings.LoadCofFile());
    EXPECT_EQ(m_settings.m_autoStart, 1);

    m_state.m_runFlag = 0;
    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));
    ASSERT_TRUE(m_settings.LoadCofFile());
    EXPECT_EQ(m_settings.m_autoStart, 0);
}

TEST_F(CofSettingsTest, AMissingFileGivesMessage10105AndTheDefaults)
{
    // Fills the settings with other values first, so the defaults checked below must have been set
    // by the failed load itself.
    Apply(SampleFields());
    korvo::test::LogCapture log;
    EXPECT_FALSE(m_settings.LoadCofFile());
    EXPECT_EQ(m_shown, std::vector<std::string>{"settings missing"});
    ExpectMissingFileDefaults();
    EXPECT_TRUE(m_settings.CheckLevelPassword(0, "initial-0"));
    // Level 1 has no initial password. That means locked, which is not the same as having an empty
    // password.
    EXPECT_FALSE(m_settings.CheckLevelPassword(1, ""));
    EXPECT_EQ(log.Count(), 1);
    EXPECT_NE(log.Text().find("korvo.cof"), std::string::npos) << log.Text();

    // Without the initial passwords every level is locked, and the log says so.
    korvo::test::StartFromFreshInstallation();
    m_shown.clear();
    EXPECT_FALSE(m_settings.LoadCofFile());
    for (const PasswordSlot& slot : m_settings.m_passwordSlots)
        EXPECT_TRUE(slot.IsLocked());
    EXPECT_NE(log.Text().find("InitialPasswords"), std::string::npos) << log.Text();
}

TEST_F(CofSettingsTest, ANewerVersionIsRefusedWithMessage10283)
{
    for (const char* header : {"COF319", "COF999", "COF9999"})
    {
        SCOPED_TRACE(header);
        m_shown.clear();
        Bytes file = CurrentLayout(SampleFields(), 318);
        // Copies the text without its terminator. The three-digit headers keep the file's own
        // terminator at offset 6, while "COF9999" overwrites it, so the fourth digit has to be
        // handled too.
        std::memcpy(file.data(), header, std::strlen(header));
        WriteFile(file);
        EXPECT_FALSE(m_settings.LoadCofFile());
        EXPECT_EQ(m_shown, std::vector<std::string>{"settings too new"});
        ExpectMissingFileDefaults();
    }
    // The next write replaces it with version 318.
    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));
    const Bytes written = ReadFile();
    EXPECT_EQ(written.size(), 5161u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 6), "COF318");
}

TEST_F(CofSettingsTest, FieldsPastTheEndOfAShortFileKeepTheirDefaults)
{
    const Fields f = SampleFields();
    const Bytes whole = CurrentLayout(f, 318);
    struct Case
    {
        std::size_t length;
        bool project;   // the project path was read
        bool passwords; // the password block was read
        bool level;
        bool records;
        bool events;
        bool library;
    };
    // The lengths lie around the ends of fields. At 870 the password block, which ends at 871,
    // lacks one byte and is dropped whole. At 872 the level has one of its two bytes, and at 873
    // it is complete.
    const Case cases[] = {
        {5, false, false, false, false, false, false},  {200, false, false, false, false, false, false},
        {263, true, false, false, false, false, false}, {870, true, false, false, false, false, false},
        {872, true, true, false, false, false, false},  {873, true, true, true, false, false, false},
        {4330, true, true, true, false, false, false},  {4331, true, true, true, true, false, false},
        {4830, true, true, true, true, false, false},   {4831, true, true, true, true, true, false},
        {5160, true, true, true, true, true, false},    {5161, true, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        WriteFile(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length)));
        m_settings.LoadCofFile();
        // A file that ends early is treated neither as missing nor as too new, so no message
        // appears.
        EXPECT_TRUE(m_shown.empty());
        EXPECT_EQ(m_settings.m_projectName, c.project ? f.project.c_str() : "");
        EXPECT_TRUE(m_settings.m_passwordSlots[3] == (c.passwords ? f.slots[3] : m_initial[3]));
        EXPECT_EQ(m_state.m_accessLevel, c.level ? 4 : 19);
        // 522 is the sample value for record 5, right 22. In the next check the default is 1
        // because right 24 of the first record is granted without a file.
        EXPECT_EQ(m_state.m_levelRecords[5].rights[22], c.records ? 522 : 0);
        EXPECT_EQ(m_state.m_levelRecords[0].rights[24], c.records ? 24 : 1);
        EXPECT_STREQ(m_state.m_levelRecords[5].name, c.records ? f.names[5].c_str() : "Level 06");
        EXPECT_EQ(m_settings.m_eventValues[12], c.events ? f.events[12] : 0);
        // Each value is a field of its own: the sixth event value lies before the end at 4830.
        EXPECT_EQ(m_settings.m_eventValues[5], c.length >= 4805 + 12 ? f.events[5] : 10);
        EXPECT_EQ(m_settings.m_graphicLibraryPath, c.library ? f.library.c_str() : "");
    }
}

TEST_F(CofSettingsTest, DamagedFieldsKeepTheirDefaultsWithALogLine)
{
    Fields f = SampleFields();
    f.level = 200;
    Bytes file = CurrentLayout(f, 318);
    std::memset(file.data() + 7, 'x', 256); // project path without its terminator
    file[4729] = 0xC3;                      // report text not UTF-8
    // The byte 0xC3 opens a two-byte UTF-8 character, and the zero after it ends the text before
    // that character is complete.
    file[4729 + 1] = 0;
    // The first font starts at 4407, and 20 bytes of numbers and 8 single bytes come before its
    // face.
    std::memset(file.data() + 4407 + 28, 'A', 32); // first font's face without its terminator
    WriteFile(file);
    korvo::test::LogCapture log;
    EXPECT_FALSE(m_settings.LoadCofFile()); // no project path
    EXPECT_TRUE(m_settings.m_projectName.IsEmpty());
    EXPECT_TRUE(m_settings.m_reportText.IsEmpty());
    EXPECT_STREQ(m_settings.m_graphFonts[0].lfFaceName, "Arial");
    // A bad face rejects the whole font: the height is the default -13, not the -10 stored in the
    // file. The next font is read normally because each field has a fixed place.
    EXPECT_EQ(m_settings.m_graphFonts[0].lfHeight, -13);
    EXPECT_TRUE(SameFont(m_settings.m_graphFonts[1], ToLogFont(f.fonts[1])));
    EXPECT_EQ(m_state.m_accessLevel, 19);
    // One line for each damaged field: project path, access level, report text and first font.
    EXPECT_EQ(log.Count(), 4) << log.Text();
    EXPECT_NE(log.Text().find("last project's path"), std::string::npos);
    EXPECT_NE(log.Text().find("access level 200"), std::string::npos);

    // Texts too long for their fields are written empty, with a log line.
    m_settings.m_projectName = CString('p', 256);
    m_settings.m_graphicLibraryPath = CString('g', 255);
    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));
    const Bytes written = ReadFile();
    EXPECT_EQ(written[7], 0);
    EXPECT_EQ(written[4905 + 254], 'g');
    EXPECT_EQ(written[4905 + 255], 0);
    EXPECT_NE(log.Text().find("the last project's path is longer than its 255 bytes"), std::string::npos);
}

TEST_F(CofSettingsTest, AWriteFailureKeepsTheOldFileAndShowsOnlyWhenAsked)
{
    Apply(SampleFields());
    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));
    const Bytes before = ReadFile();
    ASSERT_EQ(::chmod(FilePath().c_str(), 0444), 0);
    // Changes the settings, so a write that went through in spite of the file's mode would make
    // the final comparison with the old bytes fail.
    m_settings.m_projectName = "\\other.KPR";

    korvo::test::LogCapture log;
    EXPECT_FALSE(m_settings.SaveCofFile(FALSE));
    EXPECT_TRUE(m_shown.empty());
    // The failure is logged even when no message is requested. The argument of SaveCofFile() only
    // decides whether the user sees it.
    EXPECT_EQ(log.Count(), 1);
    EXPECT_NE(log.Text().find("korvo.cof"), std::string::npos) << log.Text();
    EXPECT_FALSE(m_settings.SaveCofFile(TRUE));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_NE(m_shown[0].find("korvo.cof"), std::string::npos);
    EXPECT_EQ(ReadFile(), before);
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(CofSettingsTest, ANewFileIsPrivateAndTheProjectComesFromTheCurrentDocument)
{
    // With this mask a file created in the ordinary way would be readable by group and others. The
    // mode 0600 expected below therefore has to come from the writer.
    const mode_t old = ::umask(022);
    // When this callback is set, a save takes the project path from it and also stores it in
    // m_projectName. The other tests leave it unset and save the name they assigned.
    m_settings.m_currentProjectPath = [] { return CString("\\home\\op\\current.KPR"); };
    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(FilePath().c_str(), &st), 0);
    // The mask removes the file type bits, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(m_settings.m_projectName, "\\home\\op\\current.KPR");
    EXPECT_TRUE(m_settings.LoadCofFile());
    EXPECT_EQ(m_settings.m_projectName, "\\home\\op\\current.KPR");
}

TEST_F(CofSettingsTest, AfterReadingTheIndexesFollowTheRecipeListAndTheServersAreRebuilt)
{
    CServerList servers;
    m_settings.m_pServerList = &servers;
    Apply(SampleFields());
    ASSERT_TRUE(m_settings.SaveCofFile(FALSE));

    // The file still says recipe 1 and variant 3, but the list is now empty. The reader has to
    // give up both indexes, so neither points outside the list.
    m_recipes.DeleteLists();
    ASSERT_TRUE(m_settings.LoadCofFile());
    EXPECT_EQ(m_recipes.m_projectIndex, -1);
    EXPECT_EQ(m_recipes.m_variantIndex, -1);
    ASSERT_EQ(servers.GetSize(), 2);
    EXPECT_EQ(servers.GetAt(0)->GetKind(), SysDescription::kSystemValues);
    // Rebuilt, not added to.
    m_settings.LoadCofFile();
    EXPECT_EQ(servers.GetSize(), 2);
}

TEST_F(CofSettingsTest, AWriterKilledAtRandomMomentsLeavesTheOldOrTheNewFile)
{
    // The two versions a writer alternates between; the first save has put every password
    // slot in its salted form, so later saves write the same bytes for the same settings.
    Apply(SampleFields());
    auto save = [this](const char* project) {
        m_settings.m_projectName = project;
        return m_settings.SaveCofFile(FALSE);
    };
    ASSERT_TRUE(save("\\plant\\b.KPR"));
    const Bytes bytesB = ReadFile();
    ASSERT_TRUE(save("\\plant\\a.KPR"));
    const Bytes bytesA = ReadFile();
    // Saves the same settings once more to show that equal settings give equal bytes. Without
    // that, the comparison in the check after each kill would mean nothing.
    ASSERT_TRUE(save("\\plant\\a.KPR"));
    ASSERT_EQ(ReadFile(), bytesA);
    // The two files must differ, or the check could not tell which of the writes took effect.
    ASSERT_NE(bytesA, bytesB);

    korvo::test::KillDuringSave(
        {60, 3, 2000}, {[&] { return save("\\plant\\b.KPR") != FALSE; }, [&] { return save("\\plant\\a.KPR") != FALSE; }},
        [&](int) {
            const Bytes bytes = ReadFile();
            // Only a complete old or complete new file is allowed. The size is printed on failure
            // because it shows at once whether the file was cut short.
            ASSERT_TRUE(bytes == bytesA || bytes == bytesB) << bytes.size() << " bytes";
            CMainFrameState state;
            CRecipeCatalogue recipes;
            // Reads with new objects that share only the folders with the fixture, so nothing left
            // in the fixture's memory can hide a damaged file.
            CCofSettings reader(m_folders, state, recipes);
            EXPECT_TRUE(reader.LoadCofFile());
            EXPECT_EQ(reader.m_projectName, bytes == bytesA ? "\\plant\\a.KPR" : "\\plant\\b.KPR");
        });
    // What the killed writers left in the folder does not hinder the next save.
    EXPECT_TRUE(save("\\plant\\c.KPR"));
}
