// The main program's system description read into the configured variables: the file the main
// program writes (version 337), files of every older layout built by hand at the version
// boundaries of their records, the value kind of the oldest files, the validity periods of the
// document's records, and the files refused (another magic, version 338, none there).
#include "korvorep/core/SystemDescriptionReader.h"

#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/TestSupport.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace korvo::test;

namespace
{
// The values of one variable that a test can choose; the rest of its record is fixed in KsfBytes.
// Some of the flag bytes also decide whether further parts of the record follow.
struct KsfVariable
{
    std::string name;
    std::string description;
    unsigned type;
    float multiplier;
    unsigned first;
    unsigned second;
    // These are zero unless a test gives them, so a short list of values makes a record without
    // its optional parts.
    unsigned third = 0;
    unsigned fourth = 0;
    unsigned fifth = 0;
    unsigned id = 0;
};

// A system description of one layout version, written from the record layouts: two stations,
// the first with two data blocks.
class KsfBytes
{
public:
    // The version goes into the header and also picks the layout of every record written after it.
    explicit KsfBytes(int version) : v(version) {}

    // Takes stations, their blocks and the variables of each block as nested lists and writes them
    // depth first, each list after its count.
    Bytes Build(const std::vector<std::vector<std::vector<KsfVariable>>>& stations)
    {
        // Three letters, three digits and the closing zero take seven of the eight characters.
        // Only the six visible ones are copied, and the zero byte is written on its own.
        char header[8];
        std::snprintf(header, sizeof header, "KSF%03d", v);
        b.Raw(Bytes(header, header + 6)).U8(0);
        if (v >= 207)
            b.Object("CWordArray").Count(0).U16(0);
        b.Object("CObArray").Count(static_cast<unsigned>(stations.size()));
        for (const auto& blocks : stations)
            Station(blocks);
        return b.Get();
    }

private:
    // The blocks stand in the middle of the station, between its numbers and what later versions
    // added. Each of the three layouts, below 206, below 320 and from 320 on, is therefore written
    // as a whole, and the older two return early.
    void Station(const std::vector<std::vector<KsfVariable>>& blocks)
    {
        b.Object("CStation").Str("ST");
        if (v < 206)
        {
            b.U16(1).U16(2).U16(3).U16(4).U16(5);
            Blocks(blocks);
            return;
        }
        if (v < 320)
        {
            b.Str("SERVER").U16(1).U16(2).U16(3).U16(4);
            Blocks(blocks);
            if (v >= 254)
                b.U32(7);
            return;
        }
        b.U16(1).U16(2).U16(3).U16(4);
        Blocks(blocks);
        // From 320 on a system description object follows the blocks. Its own fields grew at 325,
        // 327, 332 and 335, so versions that agree on the station can still differ here.
        b.Object("SysDescription").Str("_Memory").U32(2).U32(1);
        for (int i = 0; i < 6; ++i)
            b.Str("label");
        if (v >= 332)
            b.U8(1);
        for (int i = 0; i < 5; ++i)
            b.Count(1).Str("variant");
        b.Count(1).U8(0).Count(1).U8(1).Count(1).Str("PC");
        if (v >= 335)
            b.Count(1).Str("{clsid}");
        if (v >= 325)
        {
            // The single name of versions 325 to 331 becomes a counted list at 332; a reader that
            // missed the change would take the count for text.
            if (v < 332)
                b.Str("PC1");
            else
                b.Count(2).Str("PC1").Str("PC2");
            b.Str("BRIDGE");
        }
        if (v >= 327)
            b.U8(3);
        if (v >= 332)
            b.U8(1);
    }

    void Blocks(const std::vector<std::vector<KsfVariable>>& blocks)
    {
        b.Object("CObArray").Count(static_cast<unsigned>(blocks.size()));
        for (const auto& variables : blocks)
        {
            b.Object("CDbs").Str("BLOCK").U16(1).U16(16).U16(2);
            // At 315 the number grows from 16 to 32 bits and a float is added after it.
            if (v < 315)
                b.U16(1000);
            else
                b.U32(1000).F32(0.5f);
            b.Object("CObArray").Count(static_cast<unsigned>(variables.size()));
            for (const KsfVariable& variable : variables)
                Variable(variable);
            if (v >= 311)
                b.U32(0x7FFFFFFF);
            if (v >= 336)
                b.U8(0);
        }
    }

    // Writes the fields strictly in file order, as the format has no tags to find them by: one
    // field too many or too few for a version shifts everything behind it. The great change is at
    // 321, where the class name, the place of the texts and the limits all differ.
    void Variable(const KsfVariable& x)
    {
        b.Object(v >= 321 ? "CPMaker" : "CPMakerConf");
        // From 321 on the description stands beside the name. Before that it comes much later,
        // after the limits, and below 235 it is not in the file.
        if (v >= 321)
            b.Texts({x.name, x.description, "dde"});
        else
            b.Str(x.name);
        // The offset is 1.5 for every variable, which the test of the version boundaries checks.
        b.U8(x.type).F32(x.multiplier).F32(1.5f);
        if (v >= 321)
            b.U32(0).U32(0);
        else if (v >= 319)
            b.U32(60);
        else
            b.U16(60);
        if (v < 232)
            b.U16(0).U32(0);
        if (v < 321)
            b.Str("MASTER").U32(0).U32(100).U16(1).U16(2);
        b.U8(x.first).U8(x.second);
        // This field is one byte up to 266 and two bytes from 267 on.
        if (v < 267)
            b.U8(0);
        else
            b.U16(0);
        b.U8(x.third);
        if (v >= 264)
            b.U8(x.fourth);
        if (v >= 321)
            b.U8(x.fifth).U8(0).U8(0);
        if (v >= 323)
            b.U8(0);
        if (v >= 233)
            b.U16(1);
        // Records below 235 end here, without description or archive id, which is why the boundary
        // test expects neither from them.
        if (v < 235)
            return;
        if (v < 321)
        {
            // A set bit means that the limit is a number, a clear one that it is a text. 0x55 has
            // bits 0, 2, 4 and 6 set, so the seven limits are four numbers and three texts in
            // turn.
            b.U8(0x55);
            for (int i = 0; i < 7; ++i)
            {
                if (0x55 & (1 << i))
                    b.U32(i);
                else
                    b.Str("LIMIT");
            }
        }
        else
        {
            for (int i = 0; i < 9; ++i)
                b.U32(i);
        }
        b.U32(0).U32(100);
        if (v < 321)
            b.Str(x.description);
        b.U32(0);
        if (v < 247)
            return;
        if (v < 321)
        {
            b.Str("VALID");
            if (v >= 264)
                b.Str("TIME");
            if (v >= 256)
                b.Str("DDE");
        }
        // The archive id is in the file from 257 on; for older files the reader is expected to
        // leave it at 0.
        if (v >= 257)
            b.U32(x.id);
        if (v >= 329)
            b.U8(0xFF);
        // This part depends on the variable's own flag and not only on the version, so the reader
        // has to keep the flag byte it read earlier in the record.
        if (x.third & 0x10)
            b.U32(0).U32(10);
        if (v < 321)
        {
            if (v >= 261)
                b.U32(0);
            if (v >= 262)
                b.U32(5).U16(3).U8(1);
            if (v >= 317)
                b.U8(2);
            return;
        }
        // Both archive classes have to be met in one file: the variable named B gets the complex
        // one and the others the simple one.
        if (x.fifth & 0x04)
        {
            if (x.name == "B")
                b.Object("CPMArchComplex")
                    .U32(1)
                    .U8(2)
                    .U32(3)
                    .U32(4)
                    .Str("M")
                    .U32(5)
                    .U32(6)
                    .U16(7)
                    .U16(8)
                    .U32(9)
                    .U16(10)
                    .U8(11);
            else
                b.Object("CPMArchSimple").U32(1).U8(2).U32(3);
        }
        // Bits 5 and 6 of the fourth byte are taken as a number. 0x40 gives 2 and 0x60 gives 3,
        // which both add the object; 0x00 gives 0 and adds nothing.
        const unsigned smoothing = (x.fourth >> 5) & 3;
        if (smoothing == 2 || smoothing == 3)
            b.Object("CPMSmooth").U32(4);
        if (v >= 334)
            b.Str("const");
    }

    int v;
    ArchiveBytes b;
};

// Catches the message boxes, so that a refused file neither stops the run nor goes unnoticed, and
// puts the built bytes into real files for the reader.
class SystemDescriptionReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        // Each box is answered with OK at once and its text is kept. The hook holds a pointer to
        // the fixture, so TearDown has to remove it before the fixture is gone.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.Str());
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHook({}); }

    CString Write(const Bytes& bytes, const char* name)
    {
        const std::string path = NewTestFolder() + "/" + name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is handed to the reader.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return SystemPath(path);
    }

    // Texts of the boxes since the last clear; the tests use the count to tell a silent read from
    // a refused one.
    std::vector<std::string> boxes;
    CReportVariables variables;
};
} // namespace

TEST_F(SystemDescriptionReaderTest, TheMainProgramsFileIsRead)
{
    std::vector<std::unique_ptr<CPMaker>> stored;
    // The stored record goes in before the file is read. LEVEL must then come out with the 300 of
    // this record, while PUMP and TEMP, which have none, get 120.
    stored.push_back(std::make_unique<CPMaker>());
    stored.back()->m_strName = "LEVEL";
    stored.back()->m_validityPeriod = 300;
    variables.TakeStored(std::move(stored));
    ASSERT_TRUE(ReadSystemDescriptionFile(SystemPath(std::string(KORVO_MAIN_FILES_DIR) + "/ksf/plant.KSF"),
                                          variables));
    EXPECT_TRUE(boxes.empty());
    const auto& configured = variables.GetConfigured();
    // The check has to end the test when it fails, as the loop below reads three entries by index.
    ASSERT_EQ(configured.size(), 3u);
    const struct
    {
        const char* name;
        const char* description;
        BYTE type;
        BYTE kind;
        LONG id;
        LONG period;
        float multiplier;
    } expected[] = {{"LEVEL", "Tank level", 2, 2, 11, 300, 0.5f},
                    {"PUMP", "", 0, 1, 12, 120, 1.0f},
                    {"TEMP", "Lab temperature", 129, 2, 13, 120, 1.0f}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(configured[i]->m_strName, expected[i].name);
        EXPECT_STREQ(configured[i]->m_strDescription, expected[i].description);
        EXPECT_EQ(configured[i]->m_dataType, expected[i].type);
        EXPECT_EQ(configured[i]->m_valueKind, expected[i].kind);
        EXPECT_EQ(configured[i]->m_archiveId, expected[i].id);
        EXPECT_EQ(configured[i]->m_validityPeriod, expected[i].period);
        EXPECT_FLOAT_EQ(configured[i]->m_multiplier, expected[i].multiplier);
    }
    EXPECT_EQ(configured[0]->m_extraFlag, 1) << "the variable is stored";
}

TEST_F(SystemDescriptionReaderTest, EveryOlderLayoutIsReadAtItsVersionBoundaries)
{
    // Mostly pairs, the last version of an old layout and the first of the new one, such as 205
    // and 206 or 320 and 321, so that a condition that is off by one version fails.
    const int versions[] = {100, 205, 206, 207, 231, 232, 233, 234, 235, 246, 247, 253, 254, 255, 256, 257,
                            260, 261, 262, 263, 264, 266, 267, 310, 311, 314, 315, 316, 317, 318, 319, 320,
                            321, 322, 323, 324, 325, 326, 327, 328, 329, 331, 332, 333, 334, 335, 336, 337};
    for (int version : versions)
    {
        SCOPED_TRACE(version);
        // The flags of the three variables differ so that the optional parts are mixed: A has the
        // extra pair of numbers, a simple archive object and smoothing 2, B has a complex archive
        // object and smoothing 3, and C has none of them.
        const KsfVariable a{"A", "first", 5, 2.0f, 0x20, 0x80, 0x10, 0x40, 0x04, 21};
        const KsfVariable bVar{"B", "second", 2, 0.5f, 0x00, 0x40, 0x00, 0x60, 0x04, 22};
        const KsfVariable c{"C", "", 0, 1.0f, 0x00, 0x00, 0x00, 0x00, 0x00, 23};
        KsfBytes file(version);
        // The first station has an empty second block, which must not upset the reading. The
        // variables are expected in file order across blocks and stations: A, B, C.
        const Bytes bytes = file.Build({{{a, bVar}, {}}, {{c}}});
        CReportVariables read;
        ASSERT_TRUE(ReadSystemDescriptionFile(Write(bytes, "old.KSF"), read));
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        const auto& configured = read.GetConfigured();
        ASSERT_EQ(configured.size(), 3u);
        const bool described = version >= 235;
        const bool identified = version >= 257;
        EXPECT_STREQ(configured[0]->m_strName, "A");
        EXPECT_STREQ(configured[0]->m_strDescription, described ? "first" : "");
        EXPECT_STREQ(configured[1]->m_strDescription, described ? "second" : "");
        EXPECT_EQ(configured[0]->m_dataType, 5);
        EXPECT_FLOAT_EQ(configured[1]->m_multiplier, 0.5f);
        EXPECT_FLOAT_EQ(configured[1]->m_offset, 1.5f);
        EXPECT_EQ(configured[0]->m_archiveId, identified ? 21 : 0);
        EXPECT_EQ(configured[2]->m_archiveId, identified ? 23 : 0);
        EXPECT_EQ(configured[0]->m_extraFlag, 1);
        // From 235 on the kind is the top two bits of the second byte: 0x80 gives 2 and 0x40 gives
        // 1. Older files work it out from more flags, which the next test covers.
        if (version >= 235)
        {
            EXPECT_EQ(configured[0]->m_valueKind, 2);
            EXPECT_EQ(configured[1]->m_valueKind, 1);
        }
        EXPECT_EQ(configured[2]->m_valueKind, 1) << "a value kind of 0 becomes 1";
    }
}

TEST_F(SystemDescriptionReaderTest, TheValueKindOfTheOldestFilesComesFromTheirFlags)
{
    // In the first byte bit 7 counts 2 and bit 4 counts 1 towards k, so 0x90 gives 3. In the
    // second byte bits 6 and 7 are the kind and bits 2 and 3 are t. For 0x90 and 0x48 the kind is
    // 1 and t is 2, and as t is greater the result is 2.
    const struct
    {
        unsigned first;
        unsigned second;
        BYTE kind;
    } cases[] = {
        {0x80, 0x08, 2}, // k = 2: the kind becomes t
        {0x90, 0x0C, 3}, // k = 3: t where it is greater
        {0x90, 0x48, 2}, // k = 3, kind 1, t = 2
        {0x90, 0x84, 2}, // k = 3, t = 1 is not greater than 2
        {0x10, 0x08, 1}, // k = 1: kept (0 becomes 1)
        {0x80, 0x18, 1}, // bits 4-5 of the second byte set: k = 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.first << " " << c.second);
        // 234 is the last version in which the kind is worked out from these flags.
        KsfBytes file(234);
        const Bytes bytes = file.Build({{{{"V", "", 1, 1.0f, c.first, c.second}}}});
        CReportVariables read;
        ASSERT_TRUE(ReadSystemDescriptionFile(Write(bytes, "kind.KSF"), read));
        ASSERT_EQ(read.GetConfigured().size(), 1u);
        EXPECT_EQ(read.GetConfigured()[0]->m_valueKind, c.kind);
    }
}

TEST_F(SystemDescriptionReaderTest, FilesThatAreRefusedLeaveTheListAsItWas)
{
    KsfBytes good(337);
    // A good file is read first, so that there is a list that the refused files could damage.
    ASSERT_TRUE(ReadSystemDescriptionFile(Write(good.Build({{{{"KEEP", "", 1, 1.0f, 0, 0}}}}), "good.KSF"),
                                          variables));
    ASSERT_EQ(variables.GetConfigured().size(), 1u);

    KsfBytes newer(338);
    Bytes tooNew = newer.Build({{{{"X", "", 1, 1.0f, 0, 0}}}});
    Bytes otherMagic = good.Build({});
    otherMagic[0] = 'X';
    Bytes cut = KsfBytes(337).Build({{{{"Y", "", 1, 1.0f, 0, 0}}}});
    // The cut falls in the last fields of the station, behind its variables. Y has been passed by
    // the time the data runs out, and still must not replace KEEP.
    cut.resize(cut.size() - 5);
    const struct
    {
        const char* name;
        Bytes bytes;
        const char* text;
    } cases[] = {{"338.KSF", tooNew, "338.KSF"}, {"magic.KSF", otherMagic, ""}, {"cut.KSF", cut, ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each file, so that the count below proves exactly one message per refusal.
        boxes.clear();
        EXPECT_FALSE(ReadSystemDescriptionFile(Write(c.bytes, c.name), variables));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.text), std::string::npos) << boxes[0];
        ASSERT_EQ(variables.GetConfigured().size(), 1u);
        EXPECT_STREQ(variables.GetConfigured()[0]->m_strName, "KEEP");
    }
    boxes.clear();
    // A file that cannot be opened is reported like a refused one, with one box and the result
    // false.
    EXPECT_FALSE(ReadSystemDescriptionFile(SystemPath(NewTestFolder() + "/none.KSF"), variables));
    EXPECT_EQ(boxes.size(), 1u);
    // The configuration form's magic is read too.
    Bytes kcf = KsfBytes(330).Build({{{{"K", "", 1, 1.0f, 0, 0}}}});
    // Turns the KSF at the start into KCF and leaves the version digits and the rest of the file
    // as they are.
    kcf[1] = 'C';
    EXPECT_TRUE(ReadSystemDescriptionFile(Write(kcf, "form.KCF"), variables));
}
