// The settings file. One walk over the fields of the current layout serves writing and
// reading, so the offsets cannot drift apart; the old layout (versions 0 and 100 to 232) has a
// reader of its own. The file is read whole into memory first: a field that the data does not
// hold completely, and every field after it, keeps its default.
//
// Stored forms of the two access-control blocks: the password block (19 slots of 32 bytes)
// and the level records (18 records) are each stored as a running byte sum (stored byte i =
// plain byte i + stored byte i-1, modulo 256); before that, the first 20 rights of every
// record are written as 0 or 1 and their bytes combined by OR with an even noise byte from
// a stream that starts at 0 and steps by kNoiseStep across all records, so that only bit 0 of
// those bytes carries the right. Rights 20 to 39 are plain.
#include "korvo/app/CofSettings.h"

#include "korvo/app/RecipeCatalogue.h"
#include "korvo/model/ServerList.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/MirrorFile.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/RegistrySettings.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <algorithm>
#include <cstring>

namespace
{
// The header is "COF", three version digits and a zero byte, which makes 3 + 3 + 1 = 7 bytes;
// SaveCofFile writes exactly that before the first field.
constexpr int kHeaderSize = 7;
constexpr std::size_t kPathFieldSize = 256;
constexpr std::size_t kReportTextSize = 64;
constexpr std::size_t kNameSize = AccessLevelRecord::kNameSize;
constexpr int kRecordCount = CMainFrameState::kLevelRecordCount;
constexpr int kRightCount = AccessLevelRecord::kRightCount;
// Rights that carry noise.
constexpr int kNoisyRights = 20;
// Even, so that the noise never touches bit 0; with 106 = 2 × 53 the stream runs through all
// 128 even byte values before it repeats.
constexpr BYTE kNoiseStep = 0x6A;
constexpr std::size_t kRecordSize = kRightCount * 4 + kNameSize;    // 192
// The two record sizes differ only in the width of a right: 40 rights of 4 bytes and a 32-byte
// name give 192, and 40 rights of 2 bytes and the same name give 112. TransferLevelRecords tells
// the width from the record size, so the two must stay different.
constexpr std::size_t kOldRecordSize = kRightCount * 2 + kNameSize; // 112, versions below 250
constexpr std::size_t kPasswordBlockSize = kPasswordSlotCount * PasswordSlot::kSize;
// Five 4-byte numbers, eight single bytes and a 32-byte face name make 60; with 2-byte numbers the
// same record takes 50.
constexpr std::size_t kFontSize = 60;
constexpr std::size_t kOldFontSize = 50;
// More than any layout holds; the rest of a larger file is not read.
constexpr UINT kMaxReadSize = 16384;

// Versions where the layout changes.
constexpr int kFirstCurrentLayout = 233;
constexpr int kLastSkippedBlockVersion = 231;
// This one version governs three changes in TransferCurrentLayout: the record size of the access
// levels, the size of the font records and the long form of the graph block.
constexpr int kWideRecordsVersion = 250;
constexpr int kGraphBlockWordVersion = 235;
constexpr int kRecipeIndexVersion = 304;
constexpr int kRight30Version = 307;
constexpr int kRight31Version = 314;
constexpr int kAlarmSoundVersion = 315;
constexpr int kValue316Version = 316;
constexpr int kOption317Version = 317;

// The old layout's passwords: 128 bytes, every byte complemented.
constexpr std::size_t kOldPasswordSize = 128;
constexpr int kOldPasswordCount = 7;
constexpr WORD kOldTopLevel = 6;

void Log(const CString& text)
{
    // Without a program log the line is dropped, so callers need not check for one.
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

void LogDamaged(const char* what)
{
    Log(FormatString("korvo.cof: %s is damaged and keeps its default.", what));
}

// Appends the low `bytes` bytes of value, lowest first and whatever the machine's own byte order.
// For example 316 (0x013C) in two bytes becomes 3C 01.
void PutLe(std::vector<BYTE>& out, DWORD value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// Builds the number from the highest byte down. The result is not sign-extended: FF FF read as two
// bytes gives 65535, and a caller that needs -1 must cast to a 16-bit signed type first.
DWORD GetLe(const BYTE* p, int bytes)
{
    DWORD value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

void EncodeRunningSum(std::vector<BYTE>& block)
{
    // Runs forward in place, so block[i - 1] already holds its stored value when it is added: 1,
    // 2, 3 becomes 1, 3, 6. The first byte stays as it is.
    for (std::size_t i = 1; i < block.size(); ++i)
        block[i] = static_cast<BYTE>(block[i] + block[i - 1]);
}

void DecodeRunningSum(std::vector<BYTE>& block)
{
    // Must run from the end to the front, because every subtraction needs the stored and not yet
    // decoded byte before it: 1, 3, 6 gives 6 - 3 = 3, then 3 - 1 = 2. The condition compares
    // before it decrements, so index 1 is the last one handled, and an empty block or one of a
    // single byte is left alone.
    for (std::size_t i = block.size(); i-- > 1;)
        block[i] = static_cast<BYTE>(block[i] - block[i - 1]);
}

// A zero-terminated UTF-8 text in a field of `size` bytes; false when it has no terminator
// or is not UTF-8.
bool FieldText(const BYTE* field, std::size_t size, CString& text)
{
    // The search is bounded by the field's size, so a field without a terminator is never read
    // past its end. `text` is assigned only after both checks, which is why callers can pass the
    // member itself and keep its value on failure.
    const void* end = std::memchr(field, 0, size);
    if (!end)
        return false;
    const std::string_view view(reinterpret_cast<const char*>(field),
                                static_cast<std::size_t>(static_cast<const BYTE*>(end) - field));
    if (!IsValidUtf8(view))
        return false;
    text = CString(view);
    return true;
}

// Copies text into a fixed name field, cut (whole characters) to leave its terminator.
void SetName(char (&name)[kNameSize], const CString& text)
{
    // The whole field is cleared first: the zeros end the name after at most 31 bytes, and since
    // TransferLevelRecords writes all 32 bytes of the name, nothing of a longer earlier name
    // reaches the file.
    std::memset(name, 0, sizeof name);
    const int length = Utf8PrefixLength(text.View(), static_cast<int>(kNameSize) - 1);
    std::memcpy(name, text.GetString(), static_cast<std::size_t>(length));
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The eight one-byte fields of a font record, in their stored order.
template <class Font> void SetFontBytes(Font& font, const BYTE* bytes)
{
    // A template because it fills both LOGFONT and the 16-bit LOGFONT16. The order here must match
    // the list of bytes that Stream::Font writes.
    font.lfItalic = bytes[0];
    font.lfUnderline = bytes[1];
    font.lfStrikeOut = bytes[2];
    font.lfCharSet = bytes[3];
    font.lfOutPrecision = bytes[4];
    font.lfClipPrecision = bytes[5];
    font.lfQuality = bytes[6];
    font.lfPitchAndFamily = bytes[7];
}

void DefaultGraphFont(LOGFONT& font)
{
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, "Arial");
}
} // namespace

// ---------------------------------------------------------------------------------------
// The field walk

class CCofSettings::Stream
{
public:
    explicit Stream(std::vector<BYTE>& out) : m_out(&out) {}
    Stream(const BYTE* data, std::size_t size, std::size_t position)
        : m_in(data), m_size(size), m_pos(position)
    {}

    bool IsStoring() const { return m_out != nullptr; }

    // Loading: the next n bytes, or null when the data ends before them (every later field is
    // then absent too).
    const BYTE* Take(std::size_t n)
    {
        // m_pos never exceeds m_size, so the unsigned subtraction cannot wrap. The flag makes the
        // end final: with 3 bytes left, a refused 4-byte field also refuses the 2-byte field after
        // it, which would otherwise be filled from the bytes of the wrong field.
        if (m_ended || m_size - m_pos < n)
        {
            m_ended = true;
            return nullptr;
        }
        const BYTE* p = m_in + m_pos;
        m_pos += n;
        return p;
    }
    // Valid only on a storing stream, as m_out is null on a loading one.
    void Put(const BYTE* p, std::size_t n) { m_out->insert(m_out->end(), p, p + n); }
    void Put(const std::vector<BYTE>& bytes) { Put(bytes.data(), bytes.size()); }

    // A 16-bit field: written from the member's low half, read into it (the high half of a
    // wider member keeps its value).
    template <class T> void Word(T& member)
    {
        // Only 2-byte and 4-byte members are accepted, so a member whose type changes to another
        // size stops the build instead of shifting the layout.
        static_assert(sizeof(T) == 2 || sizeof(T) == 4);
        if (IsStoring())
        {
            PutLe(*m_out, static_cast<DWORD>(member) & 0xFFFF, 2);
            return;
        }
        if (const BYTE* p = Take(2))
        {
            const DWORD value = GetLe(p, 2);
            if constexpr (sizeof(T) == 2)
                member = static_cast<T>(value);
            else
                member = static_cast<T>((static_cast<DWORD>(member) & 0xFFFF0000u) | value);
        }
    }
    template <class T, std::size_t N> void Words(T (&members)[N])
    {
        // The element count comes from the array's type, so resizing such a member changes the
        // file layout and needs a new version.
        for (T& m : members)
            Word(m);
    }

    template <class T> void Long(T& member)
    {
        // Four bytes exactly, which covers signed numbers and colours alike; the cast through
        // DWORD keeps their bit pattern in both directions.
        static_assert(sizeof(T) == 4);
        if (IsStoring())
        {
            PutLe(*m_out, static_cast<DWORD>(member), 4);
            return;
        }
        if (const BYTE* p = Take(4))
            member = static_cast<T>(GetLe(p, 4));
    }
    template <class T, std::size_t N> void Longs(T (&members)[N])
    {
        for (T& m : members)
            Long(m);
    }

    void Bytes(BYTE* bytes, std::size_t n)
    {
        if (IsStoring())
            Put(bytes, n);
        else if (const BYTE* p = Take(n))
            std::memcpy(bytes, p, n);
    }

    // A zero-terminated text in a fixed field. A text too long for the field is written
    // empty, and a field without a terminator or not UTF-8 keeps the member; both with a
    // program log line.
    void Text(CString& text, std::size_t size, const char* what)
    {
        if (IsStoring())
        {
            // The field is always written at its full size, padded with zeros, so that the fields
            // behind it keep their offsets. The longest text that fits is size - 1 bytes, 255 for
            // a path. A text with a zero inside is not copied either, as reading would stop at
            // that zero.
            std::vector<BYTE> field(size, 0);
            if (static_cast<std::size_t>(text.GetLength()) < size &&
                text.View().find('\0') == std::string_view::npos)
                std::memcpy(field.data(), text.GetString(), static_cast<std::size_t>(text.GetLength()));
            else
                Log(FormatString("korvo.cof: %s is longer than its %d bytes and is written empty.", what,
                                 static_cast<int>(size - 1)));
            Put(field);
            return;
        }
        // Take has moved past the whole field before the text is judged, so a damaged text costs
        // only itself and the next field is still read from its right place.
        if (const BYTE* p = Take(size))
        {
            if (!FieldText(p, size, text))
                LogDamaged(what);
        }
    }

    // A LOGFONT record: 60 bytes (five 32-bit numbers, eight bytes, the face name), or the
    // older 50 bytes with 16-bit numbers. A face name without its terminator or not UTF-8
    // keeps the font.
    void Font(LOGFONT& font, bool older)
    {
        if (IsStoring())
        {
            // Writing uses the 60-byte form regardless of `older`, which matters only for reading.
            // The order of the numbers and bytes must match the two pointer lists and SetFontBytes
            // below.
            for (LONG v : {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight})
                PutLe(*m_out, static_cast<DWORD>(v), 4);
            for (BYTE b : {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet,
                           font.lfOutPrecision, font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
                m_out->push_back(b);
            Put(reinterpret_cast<const BYTE*>(font.lfFaceName), LF_FACESIZE);
            return;
        }
        const BYTE* p = Take(older ? kOldFontSize : kFontSize);
        if (!p)
            return;
        const int width = older ? 2 : 4;
        const BYTE* bytes = p + 5 * width;
        // The record is built in a local font and copied to the member only after the checks, so a
        // damaged one never leaves a mix of old and new values.
        LOGFONT read{};
        bool whole = false;
        if (older)
        {
            LOGFONT16 narrow{};
            SHORT* numbers[5] = {&narrow.lfHeight, &narrow.lfWidth, &narrow.lfEscapement,
                                 &narrow.lfOrientation, &narrow.lfWeight};
            // The cast to SHORT brings back the sign before the number is widened: a height of -13
            // is stored as F3 FF, GetLe returns 65523, and the cast makes it -13 again.
            for (int i = 0; i < 5; ++i)
                *numbers[i] = static_cast<SHORT>(GetLe(p + i * width, width));
            SetFontBytes(narrow, bytes);
            std::memcpy(narrow.lfFaceName, bytes + 8, LF_FACESIZE);
            whole = LogFont16ToLogFont(&narrow, &read);
        }
        else
        {
            LONG* numbers[5] = {&read.lfHeight, &read.lfWidth, &read.lfEscapement, &read.lfOrientation,
                                &read.lfWeight};
            for (int i = 0; i < 5; ++i)
                *numbers[i] = static_cast<LONG>(GetLe(p + i * width, width));
            SetFontBytes(read, bytes);
            std::memcpy(read.lfFaceName, bytes + 8, LF_FACESIZE);
            whole = std::memchr(read.lfFaceName, 0, LF_FACESIZE) != nullptr;
        }
        // The terminator is checked first; only a terminated face name may be handed on as a text,
        // since the UTF-8 check has to find its end.
        if (!whole || !IsValidUtf8(read.lfFaceName))
        {
            LogDamaged("a font of the trend graph window");
            return;
        }
        font = read;
    }

    // Moves past bytes without using them. Where fewer than n remain it ends the stream like any
    // other field.
    void Skip(std::size_t n) { Take(n); }
    bool Ended() const { return m_ended; }

private:
    std::vector<BYTE>* m_out = nullptr;
    const BYTE* m_in = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    bool m_ended = false;
};

// ---------------------------------------------------------------------------------------
// Defaults

CCofSettings::CCofSettings(const CRegistrySettings& folders, CMainFrameState& state,
                           CRecipeCatalogue& recipes)
    : m_eventValues(state.m_eventValues), m_longOptions(state.m_longOptions), m_folders(folders),
      m_state(state), m_recipeCatalogue(recipes)
{
    // m_eventValues and m_longOptions refer to the arrays of `state`, so defaults and loaded
    // values land directly in the main frame's state, which must outlive this object.
    SetCofDefaults();
}

CCofSettings::~CCofSettings() = default;

void CCofSettings::SetCofDefaults()
{
    // Every load begins with these values, because a field the file lacks is simply not assigned.
    // The password slots are not touched here; the callers fill them from the file or with
    // LoadInitialPasswords.
    m_projectName.Empty();
    m_state.m_accessLevel = CMainFrameState::kLevelAfterStart;
    const CString prefix = LoadText(kLevelNamePrefixId);
    for (int r = 0; r < kRecordCount; ++r)
    {
        AccessLevelRecord& record = m_state.m_levelRecords[r];
        std::fill(std::begin(record.rights), std::end(record.rights), 0);
        // Records 0 to 15 are named with the prefix and 01 to 16; the last two, 16 and 17, have
        // texts of their own.
        if (r < 16)
            SetName(record.name, prefix + FormatString("%02d", r + 1));
        else
            SetName(record.name, LoadText(r == 16 ? kLevel18NameId : kLevel19NameId));
    }
    m_autoStart = 0;
    std::fill(std::begin(m_dayChange), std::end(m_dayChange), 0);
    m_dayArchiveYear = m_dayArchiveMonth = m_dayArchiveDay = m_dayArchiveSequence = 0;
    const WORD mainOptions[5] = {0, 1, 0, 0, 0};
    std::copy(std::begin(mainOptions), std::end(mainOptions), m_mainOptions);
    // -1 means that no recipe is chosen; AfterRead sets the same pair when the catalogue is empty.
    m_recipeCatalogue.m_projectIndex = -1;
    m_recipeCatalogue.SetVariantIndex(-1);
    m_projectSource = 1;
    const WORD warningWindow[4] = {5, 1, 8, 0};
    std::copy(std::begin(warningWindow), std::end(warningWindow), m_warningWindowOptions);
    const COLORREF colours[8] = {RGB(255, 0, 0),   RGB(0, 255, 0),     RGB(0, 0, 255),
                                 RGB(255, 0, 255), RGB(255, 255, 255), RGB(192, 192, 192),
                                 RGB(0, 128, 128), RGB(128, 128, 128)};
    std::copy(std::begin(colours), std::end(colours), m_graphColours);
    for (LOGFONT& font : m_graphFonts)
        DefaultGraphFont(font);
    // No history by default (the trend window's own default); the sheet's option is set.
    m_graphWords[0] = 0;
    m_graphWords[1] = 1;
    const LONG graphLongs[4] = {60, 0, 300, 3};
    std::copy(std::begin(graphLongs), std::end(graphLongs), m_graphLongs);
    const WORD graphWords2[3] = {0, 1, 0};
    std::copy(std::begin(graphWords2), std::end(graphWords2), m_graphWords2);
    m_graphLongs2[0] = m_graphLongs2[1] = 0;
    m_graphBlockValue = 0;
    std::fill(std::begin(m_graphBlockColours), std::end(m_graphBlockColours), 128);
    std::fill(std::begin(m_graphBlockSpare), std::end(m_graphBlockSpare), 0);
    m_archivePageOption = 1;
    m_graphOption = 1;
    const WORD pageView[4] = {1, 1, 1, 0};
    std::copy(std::begin(pageView), std::end(pageView), m_pageViewOptions);
    m_spareOption = 0;
    m_operatorToolOption = 0;
    m_oldDayFileOptions[0] = 0;
    m_oldDayFileOptions[1] = 2;
    m_autoActionOption = 0;
    m_ddeWarningOption = 1;
    m_reportText.Empty();
    std::fill(std::begin(m_shiftReportValues), std::end(m_shiftReportValues), 0);
    const WORD events[13] = {0, 0, 0, 0, 1, 10, 100, 0x0003, 5, 0xFFFF, 0xFFFF, 3, 0};
    std::copy(std::begin(events), std::end(events), m_eventValues);
    const LONG longOptions[13] = {0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    std::copy(std::begin(longOptions), std::end(longOptions), m_longOptions);
    m_alarmExplanationOption = 0;
    m_archiveOptions[0] = m_archiveOptions[1] = 0;
    m_dayArchiveValue = -1;
    m_value316 = 0;
    m_dayArchiveOption = 0;
    m_graphicLibraryPath.Empty();
    m_dayArchivePath.Empty();
}

void CCofSettings::ApplyMissingFileDefaults()
{
    // The defaults must come first, since they clear all rights; the three granted to record 0
    // below would otherwise be lost. LoadCofFile grants the same three when a file ends before its
    // level records.
    SetCofDefaults();
    LoadInitialPasswords(m_passwordSlots);
    for (int right : {11, 24, 25})
        m_state.m_levelRecords[0].rights[right] = 1;
}

// ---------------------------------------------------------------------------------------
// Layouts

CString CCofSettings::GetCofFilePath() const
{
    return JoinPath(m_folders.m_exeFile, kFileName);
}

void CCofSettings::TransferPasswordBlock(Stream& s, bool& read)
{
    // The slots are encoded in a block of their own, 19 × 32 = 608 bytes, so the running sum never
    // alters the slots in memory. It runs across slot borders, so the block can only be decoded as
    // a whole.
    std::vector<BYTE> block(kPasswordBlockSize);
    if (s.IsStoring())
    {
        for (int i = 0; i < kPasswordSlotCount; ++i)
            std::memcpy(block.data() + i * PasswordSlot::kSize, m_passwordSlots[i].bytes,
                        PasswordSlot::kSize);
        EncodeRunningSum(block);
        s.Put(block);
        read = true;
        return;
    }
    const BYTE* p = s.Take(kPasswordBlockSize);
    // The flag tells the caller whether the slots were filled. A block that is cut short changes
    // none of them, and LoadCofFile then uses the initial passwords.
    read = p != nullptr;
    if (!p)
        return;
    block.assign(p, p + kPasswordBlockSize);
    DecodeRunningSum(block);
    for (int i = 0; i < kPasswordSlotCount; ++i)
        std::memcpy(m_passwordSlots[i].bytes, block.data() + i * PasswordSlot::kSize, PasswordSlot::kSize);
    // Wipes the decoded slots from the temporary block before its memory is released.
    std::fill(block.begin(), block.end(), BYTE(0));
}

void CCofSettings::TransferLevelRecords(Stream& s, int recordSize, bool& read)
{
    // The right's width follows from the record size: 2 bytes for 112, 4 bytes for 192. The noisy
    // part is therefore the first 40 or the first 80 bytes of a record. Writing always produces
    // 4-byte rights, so it must be called with the wide record size.
    const int rightSize = recordSize == static_cast<int>(kOldRecordSize) ? 2 : 4;
    const std::size_t noisyBytes = static_cast<std::size_t>(kNoisyRights) * rightSize;
    std::vector<BYTE> block;
    if (s.IsStoring())
    {
        // Declared outside the loop because the stream runs on from record to record. It starts
        // 00, 6A, D4, 3E: a granted first right, 01 00 00 00, becomes 01 6A D4 3E, and the running
        // sum then stores 01 6B 3F 7D.
        BYTE noise = 0;
        for (const AccessLevelRecord& record : m_state.m_levelRecords)
        {
            const std::size_t start = block.size();
            for (int i = 0; i < kRightCount; ++i)
            {
                // Only bit 0 of a noisy right's bytes survives: a granted right is written as 1.
                const DWORD value = i < kNoisyRights ? (record.rights[i] != 0 ? 1u : 0u)
                                                     : static_cast<DWORD>(record.rights[i]);
                PutLe(block, value, 4);
            }
            for (std::size_t b = 0; b < noisyBytes; ++b)
            {
                block[start + b] |= noise;
                noise = static_cast<BYTE>(noise + kNoiseStep);
            }
            block.insert(block.end(), record.name, record.name + kNameSize);
        }
        // The sum is taken over all records at once and after the noise; reading undoes the two
        // steps in the opposite order.
        EncodeRunningSum(block);
        s.Put(block);
        read = true;
        return;
    }
    // All 18 records are taken or none: 3456 bytes in the wide form, 2016 in the older one. A file
    // that ends inside them leaves the default rights and names.
    const BYTE* p = s.Take(static_cast<std::size_t>(kRecordCount) * recordSize);
    read = p != nullptr;
    if (!p)
        return;
    block.assign(p, p + static_cast<std::size_t>(kRecordCount) * recordSize);
    DecodeRunningSum(block);
    for (int r = 0; r < kRecordCount; ++r)
    {
        BYTE* record = block.data() + static_cast<std::size_t>(r) * recordSize;
        // Removes the noise once the running sum is undone. Every byte of a noisy right is masked,
        // not only its lowest, since the noise lies on all of them: 01 6A D4 3E becomes 01 00 00
        // 00 and reads as 1.
        for (std::size_t b = 0; b < noisyBytes; ++b)
            record[b] &= 0x01;
        AccessLevelRecord& target = m_state.m_levelRecords[r];
        for (int i = 0; i < kRightCount; ++i)
            target.rights[i] = static_cast<LONG>(GetLe(record + i * rightSize, rightSize));
        CString name;
        // A damaged name keeps the default one, but the record's rights are taken all the same.
        // The log counts record 0 as level 2, hence r + 2.
        if (FieldText(record + kRightCount * rightSize, kNameSize, name))
            SetName(target.name, name);
        else
            LogDamaged(FormatString("the name of access level %d", r + 2));
    }
}

// The order of these calls is the file format, for writing as well as reading. SaveCofFile passes
// kFileVersion, so the version tests matter for older files only. A new field must be put behind a
// version test of its own, or every field after it would be misread in existing files.
void CCofSettings::TransferCurrentLayout(Stream& s, int version, bool& passwordsRead, bool& recordsRead)
{
    s.Text(m_projectName, kPathFieldSize, "the last project's path");
    TransferPasswordBlock(s, passwordsRead);
    s.Word(m_state.m_accessLevel);
    if (s.IsStoring())
    {
        // The two directions use different members: the file receives whether m_runFlag is set,
        // reduced to 0 or 1 in a local so that the member keeps its value, and on the next load
        // this word arrives in m_autoStart.
        WORD runMode = m_state.m_runFlag != 0 ? 1 : 0;
        s.Word(runMode);
    }
    else
    {
        s.Word(m_autoStart);
    }
    TransferLevelRecords(s, static_cast<int>(version < kWideRecordsVersion ? kOldRecordSize : kRecordSize),
                         recordsRead);
    s.Longs(m_dayChange);
    s.Word(m_dayArchiveYear);
    s.Word(m_dayArchiveMonth);
    s.Word(m_dayArchiveDay);
    s.Word(m_dayArchiveSequence);
    s.Words(m_mainOptions);
    s.Word(m_recipeCatalogue.m_projectIndex);
    s.Word(m_recipeCatalogue.m_variantIndex);
    s.Word(m_projectSource);
    s.Words(m_warningWindowOptions);
    s.Longs(m_graphColours);
    for (LOGFONT& font : m_graphFonts)
        s.Font(font, version < kWideRecordsVersion);
    s.Words(m_graphWords);
    s.Longs(m_graphLongs);
    s.Words(m_graphWords2);
    s.Longs(m_graphLongs2);
    // Three forms by version: from 250 on a 32-bit value with colours and spare bytes, from 235 to
    // 249 a single 16-bit word, and in 233 and 234 nothing. The word fills only the low half of
    // the 32-bit member; its high half is 0 from the defaults.
    if (version >= kWideRecordsVersion)
    {
        s.Long(m_graphBlockValue);
        s.Longs(m_graphBlockColours);
        s.Bytes(m_graphBlockSpare, sizeof m_graphBlockSpare);
    }
    else if (version >= kGraphBlockWordVersion)
    {
        s.Word(m_graphBlockValue);
    }
    s.Word(m_archivePageOption);
    s.Word(m_graphOption);
    s.Words(m_pageViewOptions);
    s.Long(m_spareOption);
    s.Word(m_operatorToolOption);
    s.Words(m_oldDayFileOptions);
    s.Word(m_autoActionOption);
    s.Word(m_ddeWarningOption);
    s.Text(m_reportText, kReportTextSize, "the report printing text");
    s.Words(m_shiftReportValues);
    s.Words(m_eventValues);
    s.Longs(m_longOptions);
    s.Word(m_alarmExplanationOption);
    s.Longs(m_archiveOptions);
    s.Long(m_dayArchiveValue);
    // From here the fields were appended version by version. A file of version 316 ends its fields
    // after m_value316, and what follows keeps its default.
    if (version >= kValue316Version)
        s.Long(m_value316);
    if (version >= kOption317Version)
        s.Long(m_dayArchiveOption);
    // This field is tied to kFileVersion itself. When kFileVersion is raised, the test needs a
    // constant with the present number, like the two above, so that files of the present version
    // still load their path.
    if (version >= kFileVersion)
        s.Text(m_graphicLibraryPath, kPathFieldSize, "the graphic library's path");
}

void CCofSettings::ReadOldLayout(Stream& s, int version)
{
    // The old layout holds passwords as texts and no level records, so they are collected in
    // locals while the fields are read in file order and converted at the end. A file that ends
    // early leaves passwordRead false for the missing ones.
    CString passwords[kOldPasswordCount];
    bool passwordRead[kOldPasswordCount] = {};
    auto readPassword = [&](int n) {
        const BYTE* p = s.Take(kOldPasswordSize);
        if (!p)
            return;
        // The extra byte stays zero and ends the text even when all 128 stored bytes are in use;
        // the cut below then limits it to PasswordSlot::kSize - 1 = 31 bytes.
        char text[kOldPasswordSize + 1] = {};
        for (std::size_t i = 0; i < kOldPasswordSize; ++i)
            text[i] = static_cast<char>(~p[i]);
        // Kept to what a clear slot holds.
        text[PasswordSlot::kSize - 1] = '\0';
        passwords[n] = text;
        passwordRead[n] = true;
        // The clear text is wiped from the stack once it has been copied.
        std::fill(std::begin(text), std::end(text), '\0');
    };

    // The passwords do not lie together: number 0, the access level, number 1, the start word,
    // then numbers 2 to 6. Grouping these calls would shift every later offset.
    readPassword(0);
    s.Word(m_state.m_accessLevel);
    readPassword(1);
    s.Word(m_autoStart);
    for (int n = 2; n < kOldPasswordCount; ++n)
        readPassword(n);
    s.Text(m_projectName, kPathFieldSize, "the last project's path");
    s.Longs(m_dayChange);
    s.Word(m_dayArchiveYear);
    s.Word(m_dayArchiveMonth);
    s.Word(m_dayArchiveDay);
    s.Word(m_dayArchiveSequence);
    s.Words(m_mainOptions);
    CString names[3];
    bool nameRead[3] = {};
    for (int n = 0; n < 3; ++n)
    {
        if (const BYTE* p = s.Take(kNameSize))
        {
            nameRead[n] = FieldText(p, kNameSize, names[n]);
            // The three names belong to records 1 to 3, which the log counts as levels 3 to 5, in
            // step with TransferLevelRecords.
            if (!nameRead[n])
                LogDamaged(FormatString("the name of access level %d", n + 3));
        }
    }
    // Versions up to 231, and files without a header, hold 256 bytes here that are not used;
    // version 232 does not have them. They must be passed over for the fields below to be found.
    if (version <= kLastSkippedBlockVersion)
        s.Skip(256);
    s.Word(m_recipeCatalogue.m_projectIndex);
    s.Word(m_recipeCatalogue.m_variantIndex);
    s.Word(m_projectSource);
    s.Word(m_warningWindowOptions[0]);
    s.Word(m_warningWindowOptions[1]);
    // Two rights lie between the warning window's second and third option, which is why that array
    // is read in single words here. They go to rights 5 and 2 of record 0 further down.
    WORD rightsA = 0;
    WORD rightsB = 0;
    s.Word(rightsA);
    s.Word(rightsB);
    s.Word(m_warningWindowOptions[2]);
    s.Word(m_warningWindowOptions[3]);
    s.Longs(m_graphColours);
    // The old layout already has the 60-byte font records; the 50-byte form occurs only in
    // versions 233 to 249.
    for (LOGFONT& font : m_graphFonts)
        s.Font(font, false);
    s.Words(m_graphWords);
    s.Longs(m_graphLongs);
    s.Words(m_graphWords2);
    s.Longs(m_graphLongs2);
    s.Word(m_archivePageOption);
    s.Word(m_graphOption);
    s.Words(m_pageViewOptions);
    s.Long(m_spareOption);
    s.Word(m_operatorToolOption);
    // The old layout ends here. The later fields of the current one, from m_autoActionOption on,
    // keep the values of SetCofDefaults.
    s.Words(m_oldDayFileOptions);

    // Conversion: the old top level was 6; seven passwords for levels 0 to 5 and 18, the
    // installation's initial passwords for the levels between.
    if (m_state.m_accessLevel == kOldTopLevel)
        m_state.m_accessLevel = CMainFrameState::kLevelAfterStart;
    PasswordSlot initial[kPasswordSlotCount];
    LoadInitialPasswords(initial);
    for (int level = 0; level < kPasswordSlotCount; ++level)
    {
        // Maps a level to the number of its old password: level 3 gives 3, level 18 gives 6, level
        // 10 gives -1. The test for n < 0 must stay first, because it guards the two array
        // accesses after it. A password that is missing or does not go into a slot is replaced by
        // the initial one. SaveCofFile hashes the clear slots made here.
        const int n = level < 6 ? level : level == 18 ? 6 : -1;
        if (n < 0 || !passwordRead[n] || !MakeClearPasswordSlot(passwords[n].View(), m_passwordSlots[level]))
            m_passwordSlots[level] = initial[level];
    }
    for (CString& password : passwords)
        password.Empty();

    SetName(m_state.m_levelRecords[0].name, LoadText(kConvertedLevelNameId));
    for (int n = 0; n < 3; ++n)
    {
        if (nameRead[n])
            SetName(m_state.m_levelRecords[n + 1].name, names[n]);
    }
    // The old file has no rights table, so fixed sets are granted on top of the cleared rights of
    // SetCofDefaults: the widest to record 0, a smaller one to records 1 to 3 and four rights to
    // record 16. Only rights 2 and 5 of record 0 come from the file.
    LONG* first = m_state.m_levelRecords[0].rights;
    for (int right : {0, 1, 3, 4, 7, 9, 10, 11, 12, 18, 19, 20, 21, 22, 23, 24, 25, 30})
        first[right] = 1;
    first[2] = rightsB;
    first[5] = rightsA;
    for (int r = 1; r <= 3; ++r)
    {
        for (int right : {7, 10, 11, 18, 19, 20, 21, 22, 23, 25, 30})
            m_state.m_levelRecords[r].rights[right] = 1;
    }
    for (int right : {7, 18, 19, 25})
        m_state.m_levelRecords[16].rights[right] = 1;
}

void CCofSettings::AfterRead(int version)
{
    // The level comes straight from the file, so a number above kLevelAfterStart is brought back
    // to it before it is used.
    if (m_state.m_accessLevel > CMainFrameState::kLevelAfterStart)
    {
        Log(FormatString("korvo.cof: the access level %u does not exist; level %u is used.",
                         static_cast<unsigned>(m_state.m_accessLevel),
                         static_cast<unsigned>(CMainFrameState::kLevelAfterStart)));
        m_state.m_accessLevel = CMainFrameState::kLevelAfterStart;
    }
    // The stored indices mean something only against the catalogue, so the recipes must be loaded
    // before this file is. With none, both indices become -1.
    if (m_recipeCatalogue.GetRecipeCount() == 0)
    {
        m_recipeCatalogue.m_projectIndex = -1;
        m_recipeCatalogue.m_variantIndex = -1;
    }
    else if (version < kRecipeIndexVersion)
    {
        // Below version 304 the stored pair has to be translated by the catalogue into the index
        // used now. The member is a SHORT, so a result above 32767, such as 40000, becomes -1
        // instead of wrapping to a wrong index.
        const int running = m_recipeCatalogue.GetVariantIndex(m_recipeCatalogue.m_projectIndex,
                                                              m_recipeCatalogue.m_variantIndex);
        m_recipeCatalogue.m_variantIndex = static_cast<SHORT>(running <= 0x7FFF ? running : -1);
    }
    // The file named the current variant.
    m_recipeCatalogue.NoteRecipeChange();
    // The run cycle starts a new day archive file; until then the path names year 0.
    m_dayArchiveYear = 0;
    // The month is stored from 0, hence the + 1. With year 0, month 4, day 9 and sequence 2 the
    // file name is 00509.2.
    m_dayArchivePath =
        m_folders.m_archiveFile + FormatString("\\%d%02d%02d.%d", static_cast<int>(m_dayArchiveYear),
                                               m_dayArchiveMonth + 1, static_cast<int>(m_dayArchiveDay),
                                               static_cast<int>(m_dayArchiveSequence));
}

// ---------------------------------------------------------------------------------------
// Reading and writing

BOOL CCofSettings::LoadCofFile()
{
    // The server list is optional. It is emptied and rebuilt on every load, before the settings
    // file is opened, and so regardless of whether that succeeds.
    if (m_pServerList)
    {
        m_pServerList->DeleteAll();
        RebuildServerList(*m_pServerList);
    }
    SetCofDefaults();

    std::vector<BYTE> data;
    CFile file;
    CFileException error;
    bool opened = file.Open(GetCofFilePath(), CFile::modeRead | CFile::shareExclusive, &error);
    if (opened)
    {
        try
        {
            data.resize(kMaxReadSize);
            UINT total = 0;
            // Read may deliver less than was asked for, so it is repeated until it returns 0 or
            // the limit is reached. The buffer is then cut to what was really read, which is the
            // end that Stream works with.
            while (total < kMaxReadSize)
            {
                const UINT got = file.Read(data.data() + total, kMaxReadSize - total);
                if (got == 0)
                    break;
                total += got;
            }
            data.resize(total);
            file.Close();
        }
        catch (const CFileException& e)
        {
            // An error while reading is treated like a file that cannot be opened: the bytes read
            // so far are not used, and the branch below applies the defaults.
            file.Abort();
            error = e;
            opened = false;
        }
    }
    if (!opened)
    {
        // The reason stays in the log; the user sees that the defaults apply.
        Log(error.GetErrorText());
        Show(LoadText(kFileMissingId));
        ApplyMissingFileDefaults();
        // The archive switches are exchanged with TRUE on every way out of this function, after
        // the settings have their final values; SaveCofFile does it with FALSE before it writes.
        ExchangeArchiveSwitches(TRUE);
        return FALSE;
    }

    // The zero-filled copy lets a file shorter than 7 bytes be compared without reading past its
    // data.
    char header[kHeaderSize] = {};
    std::memcpy(header, data.data(), std::min<std::size_t>(data.size(), kHeaderSize));
    int version = 0;
    std::size_t start = 0;
    if (std::memcmp(header, "COF", 3) == 0)
    {
        // The clamp keeps a file with the "COF" mark apart from one without: its version is at
        // least 100, while a file without the mark has version 0 and its fields start at byte 0.
        version = std::clamp(ParseFileVersionDigits(header + 3), 100, 999);
        start = kHeaderSize;
        // The layout of a newer version is unknown, so nothing of it is read: the user is told,
        // and the settings and passwords become those of a missing file.
        if (version > kFileVersion)
        {
            Show(LoadText(kFileTooNewId));
            ApplyMissingFileDefaults();
            ExchangeArchiveSwitches(TRUE);
            return FALSE;
        }
    }

    CProjectFileVersionScope versionScope(version);
    // The start is limited to the data's size because Take relies on a position inside the data; a
    // file that holds only part of a header then has no fields at all.
    Stream s(data.data(), data.size(), std::min(start, data.size()));
    if (version < kFirstCurrentLayout)
    {
        ReadOldLayout(s, version);
    }
    else
    {
        bool passwordsRead = false;
        bool recordsRead = false;
        TransferCurrentLayout(s, version, passwordsRead, recordsRead);
        if (!passwordsRead)
            LoadInitialPasswords(m_passwordSlots);
        // Without the records all rights are still cleared from the defaults, so record 0 gets the
        // three rights it also has when the file is missing.
        if (!recordsRead)
        {
            for (int right : {11, 24, 25})
                m_state.m_levelRecords[0].rights[right] = 1;
        }
        // Rights that came with later versions get a value here, after the records are read,
        // replacing what an older file held in their place. In a file of version 310 right 30
        // stays as stored and right 31 becomes 1; below 307 right 30 also takes the value of right
        // 10.
        for (AccessLevelRecord& record : m_state.m_levelRecords)
        {
            if (version < kRight30Version)
                record.rights[30] = record.rights[10];
            if (version < kRight31Version)
                record.rights[31] = 1;
        }
        // Before version 315 bit 0 alone was stored; where it is set, bit 1 is set as well, so
        // 0x0001 becomes 0x0003. Without bit 0 the flags stay as they are.
        if (version < kAlarmSoundVersion && (m_eventValues[kAlarmSoundFlags] & 0x0001))
            m_eventValues[kAlarmSoundFlags] |= 0x0002;
    }
    // The image still holds the password block, so it is wiped before it is released. The stream
    // points into it and must not be used after this.
    std::fill(data.begin(), data.end(), BYTE(0));
    AfterRead(version);
    ExchangeArchiveSwitches(TRUE);
    // The result tells whether there is a last project to open, not whether the file could be
    // read: a good file with an empty path also gives FALSE.
    return m_projectName.IsEmpty() ? FALSE : TRUE;
}

BOOL CCofSettings::SaveCofFile(BOOL showErrors)
{
    // Without this callback the path from the last load, or the empty default, is written again.
    if (m_currentProjectPath)
        m_projectName = m_currentProjectPath();
    ExchangeArchiveSwitches(FALSE);
    for (int level = 0; level < kPasswordSlotCount; ++level)
    {
        // Has to run before the transfer, which writes the slots' bytes as they stand. A slot that
        // cannot be hashed does not stop the save.
        if (!SaltClearPasswordSlot(m_passwordSlots[level]))
            Log(FormatString(
                "korvo.cof: the password of access level %d could not be hashed; it stays in its "
                "older form.",
                level));
    }

    std::vector<BYTE> bytes;
    // Room for kFileSize bytes lets the vector grow that far without moving; a move would leave an
    // old buffer behind that the wipe after writing does not reach.
    bytes.reserve(kFileSize);
    const CString header = FormatString("COF%03d", kFileVersion);
    bytes.insert(bytes.end(), header.GetString(), header.GetString() + header.GetLength());
    bytes.push_back(0);
    Stream s(bytes);
    bool unused = false;
    // When storing, the two flags are always set to true and carry no information, so one variable
    // serves for both.
    TransferCurrentLayout(s, kFileVersion, unused, unused);

    CMyMirrorFile file;
    file.SetNewFileMode(kNewFileMode);
    CFileException error;
    CString failure;
    if (!file.Open(GetCofFilePath(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error))
    {
        failure = error.GetErrorText();
    }
    else
    {
        try
        {
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            // Close stands inside the try so that an error raised only on closing counts as a
            // failed save and is reported like a failed write.
            file.Close();
        }
        catch (const CFileException& e)
        {
            file.Abort();
            failure = e.GetErrorText();
        }
    }
    // Wiped before the result is looked at, so that it happens after a failure too.
    std::fill(bytes.begin(), bytes.end(), BYTE(0));
    if (failure.IsEmpty())
        return TRUE;
    // The log gets the reason in either case; showErrors decides only about the message to the
    // user.
    Log(failure);
    if (showErrors)
        Show(failure);
    return FALSE;
}

BOOL CCofSettings::CheckLevelPassword(int level, const char* typed) const
{
    // Levels 0 to 18 have a slot. Any other number is refused like a wrong password, before it
    // could be used as an index.
    if (level < 0 || level >= kPasswordSlotCount)
        return FALSE;
    return CheckPasswordSlot(m_passwordSlots[level], typed);
}

void CCofSettings::Show(const CString& text) const
{
    // The callback may be unset; the message is then dropped, and loading and saving go on without
    // a user interface.
    if (m_showMessage)
        m_showMessage(text);
}
