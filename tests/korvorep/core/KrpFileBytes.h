// Report document files built by hand for the tests, in the layout of any format version:
// the header, the window layout block (16-bit before 250), the report names, the font and
// bitmap tables, the scrambled connection texts with the archive settings, the variable
// records, the reports with their items, and the printer blocks. Written from the layout
// table, independently of the document's own reader and writer.
#pragma once

#include "tests/support/ArchiveBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvo::test
{
// The runtime's pseudo-random sequence of its own, for the expected scrambled bytes.
inline std::string ScrambleForTest(uint32_t seed, const std::string& text, uint32_t& state)
{
    (void)seed;
    // The result depends only on the text and on the state passed in; the seed argument is not
    // used. The caller puts the seed into the state once and passes the same state on for each
    // further text.
    std::string out = text;
    for (char& c : out)
    {
        // The multiplication wraps at 32 bits by design. From state 0 the first three values of r
        // are 38, 7719 and 21238, so the bytes are combined with 0, 60 and 165, and the first
        // character stays as it was.
        state = state * 214013u + 2531011u;
        const int r = static_cast<int>((state >> 16) & 0x7FFF);
        // r is at most 32767, so r / 128 fits a byte. Combining by exclusive or means the same
        // sequence applied twice gives the text back. A result may be a zero byte, so the text
        // must be handled by its length.
        c = static_cast<char>(static_cast<unsigned char>(c) ^ (r / 128));
    }
    return out;
}

// The length of 44 is eleven numbers of four bytes, the size of the wide form. It is written only
// there; the 16-bit form writes its own length.
struct KrpPlacement
{
    uint32_t length = 44, flags = 0, show = 1;
    int32_t minX = -1, minY = -1, maxX = -1, maxY = -1;
    int32_t left = 10, top = 20, right = 610, bottom = 420;
};

// The edges are declared in the order of the newest format, and their defaults all differ, so a
// reader that swaps two of them is noticed. The fields from the type on are written only for the
// test item's class.
struct KrpItem
{
    std::string className = "CKisRect";
    std::string variable;
    uint16_t group = 0;
    int32_t top = 10, left = 20, bottom = 30, right = 40;
    uint8_t fixed = 0;
    // The test item's own fields (className "CTestReportItem").
    int32_t type = 2007;
    uint8_t dynamic = 1, rowItem = 0, optional = 1;
    uint16_t groupMode = 0;
    int32_t font = -1, bitmap = -1;
    std::string bitmapName;
};

struct KrpSettings
{
    uint32_t setting1 = 0, setting2 = 1, setting3 = 0;
    std::string valueTable = "ARCHIVE", secondTable = "ARCHIV_S", singleTable = "ARCHASYN";
    uint32_t singleMode = 0, stationUsed = 0, readToEnd = 0, idsAreNames = 1, timestamp = 1;
    std::string stationTable = "ARCHSYN";
    uint32_t milliseconds = 0;
    // The names are written one after another without a count, so a list of any other length than
    // five shifts everything behind it.
    std::vector<std::string> columns{"TIME", "ID_PARAM", "VALUE", "VALIDITY", "ID_STATION"};
    uint32_t binary = 0;
};

struct KrpSql
{
    std::string name, statement;
    int32_t head = -1, foot = -1;
};

// The report's own settings are written only when useDocument is 0. The printer blocks need both
// vectors filled, since one alone gives a size without content.
struct KrpReport
{
    std::string name = "R";
    int32_t left = 0, top = 0, right = 700, bottom = 1000;
    std::vector<KrpItem> items;
    int32_t paperW = 0, paperH = 0, resX = 0, resY = 0;
    uint16_t option = 1, pages = 1, header = 0, footer = 0, option2 = 1;
    std::vector<uint8_t> devMode, devNames;
    std::vector<KrpSql> sql;
    uint32_t useDocument = 1;
    KrpSettings own;
    uint16_t endExtension = 0;
};

struct KrpVariable
{
    uint32_t id = 0, validity = 120;
    std::string name;
    uint8_t kind = 2;
    std::string description;
};

struct KrpFont
{
    int32_t height = 12, width = 0, escapement = 0, orientation = 0, weight = 400;
    uint8_t bytes[8] = {0, 0, 0, 238, 0, 0, 0, 0};
    std::string face = "Arial";
};

// The header text and the version number are independent: the text is only copied, while the
// number decides the layout. A test for another version must set both to match.
struct KrpDocument
{
    std::string header = "KRP323";
    int version = 323;
    uint32_t unit = 0, newMark = 0;
    KrpPlacement main;
    uint32_t windowCount = 0;
    // All eight placements are always written; the window count is just a number beside them and
    // does not shorten the block.
    KrpPlacement windows[8];
    uint32_t reports[8] = {};
    int32_t scroll[8][2] = {};
    uint32_t bars[3] = {1, 1, 1};
    uint32_t zooms[8] = {};
    std::string systemDescription;
    uint32_t completion = 1024;
    int32_t resX = 96, resY = 96;
    std::vector<uint16_t> open;
    std::vector<KrpFont> fonts;
    std::vector<std::string> bitmaps;
    uint16_t seed = 0;
    std::string dataSource, user, password;
    KrpSettings settings;
    std::vector<KrpVariable> variables;
    std::vector<KrpReport> reportList;
    std::vector<uint8_t> devMode, devNames;
};

class KrpFileBytes
{
public:
    // Writes the parts strictly in file order, since the format has no offsets and one field too
    // many or too few shifts all that follows. The version limits used here are passed on to the
    // item and report writers below.
    static Bytes Build(const KrpDocument& d)
    {
        ArchiveBytes a;
        for (char c : d.header)
            a.U8(static_cast<unsigned char>(c));
        // The header takes seven bytes: the six characters of "KRP323" and one zero. A longer text
        // is not cut and would move the rest.
        for (std::size_t i = d.header.size(); i < 7; ++i)
            a.U8(0);
        const int v = d.version;
        // From version 250 on the layout numbers take 32 bits, before that 16. The fields that
        // have the same width in all versions do not go through this switch.
        const bool wide = v >= 250;
        Number(a, d.unit, wide);
        Number(a, d.newMark, wide);
        Placement(a, d.main, wide);
        Number(a, d.windowCount, wide);
        for (const KrpPlacement& p : d.windows)
            Placement(a, p, wide);
        for (uint32_t r : d.reports)
            Number(a, r, wide);
        for (const auto& s : d.scroll)
        {
            if (wide)
                a.I32(s[0]).I32(s[1]);
            else
                a.U16(static_cast<uint16_t>(s[0])).U16(static_cast<uint16_t>(s[1]));
        }
        for (uint32_t b : d.bars)
            Number(a, b, wide);
        for (uint32_t z : d.zooms)
            Number(a, z, wide);
        if (v >= 232)
            a.Str(d.systemDescription);
        a.Object("CStringArray").Count(static_cast<unsigned>(d.reportList.size()));
        for (const KrpReport& r : d.reportList)
            a.Str(r.name);
        a.Object("CWordArray").Count(static_cast<unsigned>(d.reportList.size()));
        for (const KrpReport& r : d.reportList)
            a.U16(r.option);
        if (v >= 207)
            Number(a, d.completion, wide);
        if (wide)
            a.I32(d.resX).I32(d.resY);
        else
            a.U16(static_cast<unsigned>(d.resX)).U16(static_cast<unsigned>(d.resY));
        a.Object("CWordArray").Count(static_cast<unsigned>(d.open.size()));
        for (uint16_t o : d.open)
            a.U16(o);
        // The number of fonts and of bitmaps changes its width with the version, unlike the counts
        // of the arrays above.
        Number(a, static_cast<uint32_t>(d.fonts.size()), wide);
        for (const KrpFont& f : d.fonts)
            Font(a, f, wide);
        Number(a, static_cast<uint32_t>(d.bitmaps.size()), wide);
        for (const std::string& b : d.bitmaps)
            a.Str(b);
        // Before version 266 the whole block is absent, so the texts, settings and variables a
        // test sets for such a version do not reach the file.
        if (v >= 266)
        {
            // The seed stands unscrambled before the texts, as it is needed to read them.
            a.U16(d.seed);
            // One state runs through all three texts, so the password's bytes depend on the
            // lengths of the two before it. Separate statements fix the order, which the arguments
            // of a single call would not.
            uint32_t state = d.seed;
            const std::string ds = ScrambleForTest(d.seed, d.dataSource, state);
            const std::string us = ScrambleForTest(d.seed, d.user, state);
            const std::string ps = ScrambleForTest(d.seed, d.password, state);
            a.Str(ds).Str(us).Str(ps);
            const KrpSettings& s = d.settings;
            a.U32(s.setting1).U32(s.setting2).U32(s.setting3);
            a.Str(s.valueTable).Str(s.secondTable).Str(s.singleTable);
            a.U32(s.singleMode).U32(s.stationUsed);
            // These four bytes are present in every version with this block. Before 322 they hold
            // a filler instead of the setting, so a reader that takes them for the setting is
            // noticed.
            a.U32(v >= 322 ? s.readToEnd : 0xDEADBEEF);
            a.U32(s.idsAreNames).U32(s.timestamp).Str(s.stationTable).U32(s.milliseconds);
            for (const std::string& c : s.columns)
                a.Str(c);
            a.U32(s.binary);
            a.U16(static_cast<unsigned>(d.variables.size()));
            for (const KrpVariable& var : d.variables)
            {
                a.U32(var.id).U32(var.validity).Str(var.name);
                // The two limits are separate: versions 315 to 317 have the kind but no
                // description.
                if (v >= 315)
                    a.U8(var.kind);
                if (v >= 318)
                    a.Str(var.description);
            }
        }
        a.Object("CObArray").Count(static_cast<unsigned>(d.reportList.size()));
        for (const KrpReport& r : d.reportList)
            Report(a, r, v);
        Blocks(a, d.devMode, d.devNames);
        return a.Get();
    }

private:
    // In the narrow form only the low 16 bits are kept, so 70000 is written as 4464. Tests of old
    // versions must use values that fit.
    static void Number(ArchiveBytes& a, uint32_t value, bool wide)
    {
        if (wide)
            a.U32(value);
        else
            a.U16(value & 0xFFFF);
    }

    static void Placement(ArchiveBytes& a, const KrpPlacement& p, bool wide)
    {
        if (wide)
        {
            a.U32(p.length).U32(p.flags).U32(p.show);
            a.I32(p.minX).I32(p.minY).I32(p.maxX).I32(p.maxY);
            a.I32(p.left).I32(p.top).I32(p.right).I32(p.bottom);
            return;
        }
        // Here the length is 22, eleven numbers of two bytes, whatever the structure says. A
        // position of -1 is stored as 0xFFFF, so a reader has to widen it with its sign.
        a.U16(22).U16(p.flags).U16(p.show);
        for (int32_t value : {p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom})
            a.U16(static_cast<uint16_t>(value));
    }

    static void Font(ArchiveBytes& a, const KrpFont& f, bool wide)
    {
        if (wide)
            a.I32(f.height).I32(f.width).I32(f.escapement).I32(f.orientation).I32(f.weight);
        else
            for (int32_t value : {f.height, f.width, f.escapement, f.orientation, f.weight})
                a.U16(static_cast<uint16_t>(value));
        for (uint8_t b : f.bytes)
            a.U8(b);
        std::string face = f.face;
        // The name always fills 32 bytes: a shorter one is padded with zeros and a longer one cut,
        // which leaves no end mark. A font is thus 60 bytes in the wide form and 50 in the narrow
        // one.
        face.resize(32, '\0');
        for (char c : face)
            a.U8(static_cast<unsigned char>(c));
    }

    static void Blocks(ArchiveBytes& a, const std::vector<uint8_t>& mode, const std::vector<uint8_t>& names)
    {
        // Both sizes are always written, even as zeros. The contents follow only when neither is
        // empty.
        a.U32(mode.size()).U32(names.size());
        if (!mode.empty() && !names.empty())
        {
            a.Raw(Bytes(mode.begin(), mode.end()));
            a.Raw(Bytes(names.begin(), names.end()));
        }
    }

    static void Item(ArchiveBytes& a, const KrpItem& item, int v)
    {
        a.Object(item.className);
        a.Str(item.variable).U16(item.group);
        // Versions 265 to 315 have four more bytes here, filled with a fixed value; the reader
        // must skip them or the edges come out wrong.
        if (v >= 265 && v <= 315)
            a.U32(0xCAFEF00D);
        // Width and order both change. Before 250 the edges are 16-bit as left, top, right,
        // bottom; from 250 to 305 they are 32-bit in the same order; from 306 on they are 16-bit
        // again as top, left, bottom, right. The default item reads 20, 10, 40, 30 in version 300
        // and 10, 20, 30, 40 in version 323.
        if (v < 250)
            a.U16(static_cast<uint16_t>(item.left))
                .U16(static_cast<uint16_t>(item.top))
                .U16(static_cast<uint16_t>(item.right))
                .U16(static_cast<uint16_t>(item.bottom));
        else if (v < 306)
            a.I32(item.left).I32(item.top).I32(item.right).I32(item.bottom);
        else
            a.U16(static_cast<uint16_t>(item.top))
                .U16(static_cast<uint16_t>(item.left))
                .U16(static_cast<uint16_t>(item.bottom))
                .U16(static_cast<uint16_t>(item.right));
        if (v >= 222)
            a.U8(item.fixed);
        // The extra fields come after those of the base class, in the order the test item reads
        // them, and have the same widths in all versions.
        if (item.className == "CTestReportItem")
        {
            a.I32(item.type).U8(item.dynamic).U8(item.rowItem).U8(item.optional).U16(item.groupMode);
            a.I32(item.font).I32(item.bitmap).Str(item.bitmapName);
        }
    }

    static void Report(ArchiveBytes& a, const KrpReport& r, int v)
    {
        const bool wide = v >= 250;
        a.Object("COneReport");
        a.Str(r.name);
        if (wide)
            a.I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
        else
            for (int32_t value : {r.left, r.top, r.right, r.bottom})
                a.U16(static_cast<uint16_t>(value));
        a.Object("CObArray").Count(static_cast<unsigned>(r.items.size()));
        for (const KrpItem& item : r.items)
            Item(a, item, v);
        for (int32_t value : {r.paperW, r.paperH, r.resX, r.resY})
        {
            if (wide)
                a.I32(value);
            else
                a.U16(static_cast<uint16_t>(value));
        }
        // These five numbers are 16-bit in all versions, while the sizes before them follow the
        // version.
        a.U16(r.option).U16(r.pages).U16(r.header).U16(r.footer).U16(r.option2);
        if (v >= 221)
            Blocks(a, r.devMode, r.devNames);
        if (v >= 313)
        {
            a.Count(static_cast<unsigned>(r.sql.size()));
            for (const KrpSql& s : r.sql)
                a.Object("CSQLHeadFoot").Str(s.name).Str(s.statement).I32(s.head).I32(s.foot);
            a.U32(r.useDocument);
            if (r.useDocument == 0)
            {
                // The same settings as in the document block, but in another order and starting
                // with the single table, so the two blocks cannot share one writer.
                const KrpSettings& s = r.own;
                a.Str(s.singleTable).Str(s.valueTable).Str(s.secondTable);
                a.U32(s.setting1).U32(s.singleMode).U32(s.setting2).Str(s.stationTable);
                for (const std::string& c : s.columns)
                    a.Str(c);
                // Before 322 a filler stands here; from 322 on it is gone and the setting comes as
                // the last number instead. The block has the same length either way, so only wrong
                // values would show a mix-up.
                if (v < 322)
                    a.U32(0xFEEDFACE);
                a.U32(s.stationUsed)
                    .U32(s.setting3)
                    .U32(s.milliseconds)
                    .U32(s.binary)
                    .U32(s.idsAreNames)
                    .U32(s.timestamp);
                if (v >= 322)
                    a.U32(s.readToEnd);
            }
        }
        if (v >= 320)
            a.U16(r.endExtension);
    }
};
} // namespace korvo::test
