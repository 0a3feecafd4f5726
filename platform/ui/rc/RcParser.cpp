// The resource compiler's statements and the resources they make.
#include "platform/ui/rc/RcParser.h"

#include "platform/base/String.h"
#include "platform/ui/res/AcceleratorTable.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/res/MenuFlags.h"
#include "platform/ui/res/MenuTemplate.h"
#include "platform/ui/res/ResourceImage.h"
#include "platform/ui/res/VersionInfo.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>

namespace
{
// Files named by a script larger than this are refused.
constexpr std::uintmax_t kLargestFile = 64u * 1024 * 1024;
// A bitmap file starts with a BITMAPFILEHEADER of 14 bytes, which a bitmap resource leaves out.
// Image() checks the file for this many bytes and then cuts them off.
constexpr std::size_t kBitmapFileHeader = 14;

// Words that may follow a resource's type keyword. SkipMemoryOptions() takes them and drops them:
// none changes the resource that is made.
const char* const kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                      "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

// The result of a constant expression. Operators work on this pair, and the range is checked by
// whoever asked for the number, since only that caller knows whether 16 or 32 bits are allowed.
struct Value
{
    // 64 bits wide, so that both -1 and 0xFFFFFFFF keep their own value until the range check, and
    // so that 0xFFFFFFFF + 1 is seen as too large instead of wrapping to 0.
    std::int64_t value = 0;
    // Set when an operand had the L suffix. In raw data and version values it picks 4 bytes
    // instead of 2.
    bool isLong = false;
};

// One row of the table that lets Control() read most control statements with the same code.
// CONTROL and ICON have their own branches there, because their operands come in another order or
// may be absent.
struct ControlKind
{
    // Must be in upper case: Control() compares it exactly with the upper-cased word of the
    // script.
    const char* keyword;
    const char* className;
    // Control() adds WS_CHILD | WS_VISIBLE to this. The script's own style terms then change the
    // sum, so NOT WS_TABSTOP after a PUSHBUTTON takes the tab stop away.
    DWORD style;
    // When false, the statement starts straight with the control id, as in EDITTEXT 101, 10, 10,
    // 50, 12.
    bool hasText;
    // Low style bits that name the control's kind rather than flags: a kind the statement
    // gives replaces the default one (a combo box's CBS_DROPDOWN is not ORed into CBS_SIMPLE,
    // which would make it a drop-down list).
    DWORD kindBits = 0;
};

// The statement forms of controls: class, the style added to WS_CHILD | WS_VISIBLE, and
// whether the statement starts with a text.
const ControlKind kControlKinds[] = {
    {"LTEXT", "Static", SS_LEFT | WS_GROUP, true},
    {"RTEXT", "Static", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", "Static", SS_CENTER | WS_GROUP, true},
    {"PUSHBUTTON", "Button", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"CHECKBOX", "Button", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"RADIOBUTTON", "Button", BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", "Button", BS_AUTORADIOBUTTON, true},
    {"STATE3", "Button", BS_3STATE | WS_TABSTOP, true},
    {"AUTO3STATE", "Button", BS_AUTO3STATE | WS_TABSTOP, true},
    {"GROUPBOX", "Button", BS_GROUPBOX, true},
    {"EDITTEXT", "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", "ComboBox", CBS_SIMPLE | WS_TABSTOP, false, 0x3},
    {"LISTBOX", "ListBox", LBS_NOTIFY | WS_BORDER, false},
    {"SCROLLBAR", "ScrollBar", SBS_HORZ, false},
};

// Class keywords of the generic CONTROL statement.
const std::pair<const char*, const char*> kClassKeywords[] = {
    {"BUTTON", "Button"},   {"EDIT", "Edit"},           {"STATIC", "Static"},
    {"LISTBOX", "ListBox"}, {"SCROLLBAR", "ScrollBar"}, {"COMBOBOX", "ComboBox"},
};

// The cast to unsigned char is needed because toupper() is undefined for negative values, which
// the bytes of UTF-8 text have where char is signed.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A recursive descent parser that looks one token ahead. Statement() picks a method by the type
// keyword, that method reads the whole statement, and the finished bytes go to Add(). There is no
// recovery: the first error throws RcError and ends the parse. Since Peek() gives a reference into
// the lexer, a token that is needed after the lexer moves on is copied first.
class Parser
{
public:
    // Keeps a reference, so the lexer must outlive the parser and must already have its script
    // open.
    explicit Parser(RcLexer& lexer) : m_lx(lexer) {}

    // Reads the script to its end, then builds the string blocks, then sorts. The blocks have to
    // wait for the last statement because strings of one block may come from several STRINGTABLE
    // statements, and they have to exist before the sort so that they are put in order with the
    // rest.
    void ParseAll()
    {
        while (m_lx.Peek().kind != RcToken::Kind::end)
            Statement();
        MakeStringBlocks();
        // The order is type, then name, then language, whatever order the script used. Matches()
        // decides whether two keys are the same, and operator< is asked only about keys that
        // differ, so that keys which match fall through to the next criterion.
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const ResourceEntry& a, const ResourceEntry& b) {
                             if (!a.type.Matches(b.type))
                                 return a.type < b.type;
                             if (!a.name.Matches(b.name))
                                 return a.name < b.name;
                             return a.language < b.language;
                         });
    }

    // Moves the list out, so it is called once, after ParseAll().
    std::vector<ResourceEntry> TakeEntries() { return std::move(m_entries); }

private:
    // ---- tokens

    [[noreturn]] void Fail(const std::string& message) { RcLexer::Fail(m_lx.Peek(), message); }

    // Takes the token when it fits; otherwise the error is placed at the token found instead,
    // which is still unread when Found() describes it.
    void Expect(const char* punctOrKeyword, const char* what)
    {
        if (!m_lx.Accept(punctOrKeyword))
            Fail(std::string(what) + " expected" + Found());
    }

    // The tail of an "expected" message. It only peeks, so it has to be called before the wrong
    // token is taken. The text of a string is left out.
    std::string Found()
    {
        const RcToken& token = m_lx.Peek();
        switch (token.kind)
        {
        case RcToken::Kind::end:
            return ", found the end of the file";
        case RcToken::Kind::string:
            return ", found a string";
        case RcToken::Kind::number:
            return ", found the number " + token.text;
        default:
            return ", found '" + token.text + "'";
        }
    }

    void ExpectComma() { Expect(",", "','"); }

    // Looks without taking, so the loops over a dialog's or version's statements stop here and
    // leave the token for ExpectBegin(). At the end of the file this is false, and those loops
    // then fail on their last branch.
    bool AtBegin() const
    {
        const RcToken& token = m_lx.Peek();
        return token.IsPunct("{") || token.IsKeyword("BEGIN");
    }

    bool AtEnd() const
    {
        const RcToken& token = m_lx.Peek();
        return token.IsPunct("}") || token.IsKeyword("END");
    }

    void ExpectBegin()
    {
        if (!m_lx.Accept("{") && !m_lx.Accept("BEGIN"))
            Fail("BEGIN expected" + Found());
    }

    // Drives the loops over the contents of a block: true once the closing token has been taken,
    // false while there is more to read. The check for the end of the file gives an unclosed block
    // its own error, whichever loop is reading it.
    bool AcceptEnd()
    {
        if (m_lx.Accept("}") || m_lx.Accept("END"))
            return true;
        if (m_lx.Peek().kind == RcToken::Kind::end)
            Fail("END expected" + Found());
        return false;
    }

    // Reads one text made of one or more string tokens. UTF-8 is checked after joining, so a
    // character whose bytes are split over two adjacent strings is still accepted. The error is
    // placed at the first of them.
    std::string String(const char* what)
    {
        if (m_lx.Peek().kind != RcToken::Kind::string)
            Fail(std::string(what) + " expected" + Found());
        const RcToken first = m_lx.Next();
        std::string text = first.text;
        // Adjacent strings are one text.
        while (m_lx.Peek().kind == RcToken::Kind::string)
            text += m_lx.Next().text;
        // An empty text passes; callers that need at least one character, such as Name(), check
        // that themselves.
        if (!IsValidUtf8(text))
            RcLexer::Fail(first, "text is not valid UTF-8");
        return text;
    }

    // A file name: one string, never joined with a string that follows (the next statement
    // may start with one).
    std::string FileName()
    {
        if (m_lx.Peek().kind != RcToken::Kind::string)
            Fail("file name in quotes expected" + Found());
        return m_lx.Next().text;
    }

    // The options may come in any order and number, so the list is walked again until a whole pass
    // takes nothing. With DISCARDABLE PURE MOVEABLE, the first pass takes the first two, the
    // second takes MOVEABLE, and the third ends the loop.
    void SkipMemoryOptions()
    {
        for (bool again = true; again;)
        {
            again = false;
            for (const char* option : kMemoryOptions)
            {
                if (m_lx.Accept(option))
                    again = true;
            }
        }
    }

    // ---- expressions

    Value Expression() { return Or(); }

    // The lowest of the binary levels. Each level reads its operands from the next tighter one,
    // which gives the precedence of C: | then ^, &, shifts, + and -, and last * / %. So 1 | 2 + 4
    // is 1 | 6, which is 7. The while loops make operators of one level group from the left.
    Value Or()
    {
        Value left = Xor();
        while (m_lx.Accept("|"))
            left = Combine(left, Xor(), [](std::int64_t a, std::int64_t b) { return a | b; });
        return left;
    }

    // Also the entry point for a style term: Style() starts here so that the | between terms is
    // left for its own loop.
    Value Xor()
    {
        Value left = And();
        while (m_lx.Accept("^"))
            left = Combine(left, And(), [](std::int64_t a, std::int64_t b) { return a ^ b; });
        return left;
    }

    Value And()
    {
        Value left = Shift();
        while (m_lx.Accept("&"))
            left = Combine(left, Shift(), [](std::int64_t a, std::int64_t b) { return a & b; });
        return left;
    }

    // The count is masked to 0..31, so 1 << 33 gives 2 and a negative count cannot reach the shift
    // operator, where it would be undefined.
    Value Shift()
    {
        Value left = Additive();
        for (;;)
        {
            if (m_lx.Accept("<<"))
                left = Combine(left, Additive(), [](std::int64_t a, std::int64_t b) {
                    // Shifting as unsigned avoids the left shift of a negative number. The result
                    // keeps its 64 bits: 0xFFFFFFFF << 4 does not drop its top digit, and a 32-bit
                    // caller refuses it.
                    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << (b & 31));
                });
            else if (m_lx.Accept(">>"))
                left =
                    Combine(left, Additive(), [](std::int64_t a, std::int64_t b) { return a >> (b & 31); });
            else
                return left;
        }
    }

    // Sums are not cut to 32 bits here; 0x7FFFFFFF + 1 is 2147483648, which Number32() still
    // accepts as unsigned.
    Value Additive()
    {
        Value left = Multiplicative();
        for (;;)
        {
            if (m_lx.Accept("+"))
                left = Combine(left, Multiplicative(), [](std::int64_t a, std::int64_t b) { return a + b; });
            else if (m_lx.Accept("-"))
                left = Combine(left, Multiplicative(), [](std::int64_t a, std::int64_t b) { return a - b; });
            else
                return left;
        }
    }

    // Division follows C++ and rounds toward zero, so -7 / 2 is -3 and -7 % 2 is -1.
    Value Multiplicative()
    {
        Value left = Unary();
        for (;;)
        {
            // A copy, because Accept() takes the operator from the lexer and the code below still
            // has to know which one it was and where it stood.
            const RcToken at = m_lx.Peek();
            const bool divide = at.IsPunct("/") || at.IsPunct("%");
            if (!m_lx.Accept("*") && !m_lx.Accept("/") && !m_lx.Accept("%"))
                return left;
            const Value right = Unary();
            // Tested before the operation runs, since dividing an integer by zero is undefined. A
            // zero on the right of * is fine and passes.
            if (divide && right.value == 0)
                RcLexer::Fail(at, "division by zero");
            if (at.IsPunct("*"))
                left = Combine(left, right, [](std::int64_t a, std::int64_t b) { return a * b; });
            else if (at.IsPunct("/"))
                left = Combine(left, right, [](std::int64_t a, std::int64_t b) { return a / b; });
            else
                left = Combine(left, right, [](std::int64_t a, std::int64_t b) { return a % b; });
        }
    }

    // Reads a sign, a complement, parentheses or a number. Signs call back into this method, so
    // they stack and bind tighter than any binary operator: -2 * 3 is (-2) * 3, and - -1 is 1.
    Value Unary()
    {
        if (m_lx.Accept("-"))
        {
            Value v = Unary();
            v.value = -v.value;
            return v;
        }
        if (m_lx.Accept("+"))
            return Unary();
        if (m_lx.Accept("~"))
        {
            Value v = Unary();
            // The complement is cut to 32 bits, so ~0 is 0xFFFFFFFF rather than a 64-bit -1. A
            // mask such as 0xFFFF & ~0xF then gives 0xFFF0.
            v.value = ~v.value & 0xFFFFFFFF;
            return v;
        }
        if (m_lx.Accept("("))
        {
            // Starts again at the loosest level, so parentheses may hold | even inside a style
            // term.
            const Value v = Expression();
            Expect(")", "')'");
            return v;
        }
        const RcToken& token = m_lx.Peek();
        if (token.kind == RcToken::Kind::number)
        {
            const RcToken number = m_lx.Next();
            // Literals come from the lexer as unsigned 32-bit numbers, so a value below zero
            // arises only through an operator.
            return Value{number.number, number.isLong};
        }
        // The lexer has already replaced macros, so a name that is still here has no definition in
        // force. The message says so, since a missing #include is a likelier cause than a wrong
        // token.
        if (token.kind == RcToken::Kind::identifier)
            Fail("'" + token.text + "' is not defined");
        Fail("number expected" + Found());
    }

    // Applies the operation to the values and lets L spread: 1 + 2L is long, so it takes 4 bytes
    // in raw data.
    template <typename F> static Value Combine(Value a, Value b, F op)
    {
        return Value{op(a.value, b.value), a.isLong || b.isLong};
    }

    // A 32-bit number, signed or unsigned.
    DWORD Number32(const char* what)
    {
        // Noted before Expression() reads on; otherwise a range error would point at the token
        // after the number.
        const RcToken at = m_lx.Peek();
        const Value v = Expression();
        if (v.value < INT32_MIN || v.value > static_cast<std::int64_t>(UINT32_MAX))
            RcLexer::Fail(at, std::string(what) + " does not fit 32 bits");
        // Negative numbers become their two's complement: -1 is stored as 0xFFFFFFFF.
        return static_cast<DWORD>(v.value);
    }

    // Takes both the signed and the unsigned reading of 16 bits, from -32768 to 65535. So -1 and
    // 0xFFFF give the same WORD.
    WORD Number16(const char* what)
    {
        const RcToken at = m_lx.Peek();
        const Value v = Expression();
        if (v.value < -32768 || v.value > 0xFFFF)
            RcLexer::Fail(at, std::string(what) + " does not fit 16 bits");
        return static_cast<WORD>(v.value);
    }

    // Positions and sizes are signed, so unlike Number16() this refuses 32768 and above instead of
    // letting them turn negative.
    SHORT Coordinate()
    {
        const RcToken at = m_lx.Peek();
        const Value v = Expression();
        if (v.value < -32768 || v.value > 32767)
            RcLexer::Fail(at, "coordinate out of range");
        return static_cast<SHORT>(v.value);
    }

    // "A | B | NOT C": terms set bits of `initial`, NOT terms clear them, left to right.
    DWORD Style(DWORD initial, DWORD kindBits = 0)
    {
        // Callers choose the starting point. Control styles start from the defaults, so the script
        // edits them; a dialog's STYLE and every EXSTYLE start from 0, so the script gives the
        // whole value.
        DWORD style = initial;
        do
        {
            // NOT applies to the one term after it. From WS_CHILD | WS_VISIBLE, the text NOT
            // WS_VISIBLE | WS_BORDER clears the first bit, then adds the second, and leaves
            // WS_CHILD | WS_BORDER.
            const bool clear = m_lx.Accept("NOT");
            const RcToken at = m_lx.Peek();
            // Xor() stops at |. Expression() would take the | itself and then fail on a NOT behind
            // it.
            const Value v = Xor();
            if (v.value < INT32_MIN || v.value > static_cast<std::int64_t>(UINT32_MAX))
                RcLexer::Fail(at, "style does not fit 32 bits");
            const auto bits = static_cast<DWORD>(v.value);
            if (clear)
                style &= ~bits;
            else if (bits & kindBits)
                style = (style & ~kindBits) | bits;
            else
                style |= bits;
        } while (m_lx.Accept("|"));
        return style;
    }

    // ---- names

    ResourceKey Name(const char* what)
    {
        // An identifier left after macro expansion is taken as a name, not as an error. A dialog
        // whose id has no #define is thus stored under the id's spelling. A number may be a whole
        // expression: 100 + 1 names resource 101.
        const RcToken& token = m_lx.Peek();
        if (token.kind == RcToken::Kind::identifier)
            return ResourceKey::FromName(m_lx.Next().text);
        if (token.kind == RcToken::Kind::string)
        {
            const RcToken at = m_lx.Peek();
            const std::string text = String(what);
            if (text.empty() || text.size() > 0xFFFE)
                RcLexer::Fail(at, std::string(what) + " must not be empty");
            return ResourceKey::FromName(text);
        }
        const RcToken at = m_lx.Peek();
        const Value v = Expression();
        if (v.value < 0 || v.value > 0xFFFF)
            RcLexer::Fail(at, std::string(what) + " must be a number from 0 to 65535");
        return ResourceKey::FromId(static_cast<WORD>(v.value));
    }

    // ---- statements

    void Statement()
    {
        // Kept as the place for errors about the resource as a whole, such as a second definition,
        // which are found after the statement has been read.
        const RcToken start = m_lx.Peek();
        if (m_lx.Accept("LANGUAGE"))
        {
            // Holds for the statements that follow, up to the next LANGUAGE at this level. A
            // LANGUAGE inside a resource changes only that resource.
            m_language = Language();
            return;
        }
        if (m_lx.Accept("STRINGTABLE"))
        {
            StringTable(start);
            return;
        }
        // Stops stray punctuation here, before Name() would try it as an expression. A resource id
        // therefore cannot start with a sign or a parenthesis.
        if (start.kind == RcToken::Kind::punct)
            Fail("resource name expected" + Found());
        const ResourceKey name = Name("resource name");
        const RcToken typeToken = m_lx.Peek();
        if (typeToken.kind == RcToken::Kind::end)
            Fail("resource type expected" + Found());
        // Empty for a type given as a string or number, so no keyword branch fits. A quoted
        // "DIALOG" is therefore a custom type with raw data, not a dialog.
        const std::string type =
            typeToken.kind == RcToken::Kind::identifier ? Upper(typeToken.text) : std::string();
        if (type == "DIALOG" || type == "DIALOGEX")
        {
            m_lx.Next();
            Dialog(name, type == "DIALOGEX", start);
        }
        else if (type == "MENU" || type == "MENUEX")
        {
            m_lx.Next();
            Menu(name, type == "MENUEX", start);
        }
        else if (type == "ACCELERATORS")
        {
            m_lx.Next();
            Accelerators(name, start);
        }
        else if (type == "BITMAP" || type == "ICON" || type == "CURSOR")
        {
            m_lx.Next();
            Image(name, type, start);
        }
        else if (type == "VERSIONINFO")
        {
            m_lx.Next();
            VersionInfo(name, start);
        }
        else if (type == "MESSAGETABLE" || type == "FONT" || type == "FONTDIR" || type == "TOOLBAR" ||
                 type == "DLGINIT" || type == "HTML" || type == "TEXTINCLUDE" || type == "DLGINCLUDE")
        {
            // These have to be refused before the general identifier branch, which would otherwise
            // store them as raw data under a custom type of that name.
            RcLexer::Fail(typeToken, type + " resources are not supported");
        }
        else if (type == "RCDATA")
        {
            m_lx.Next();
            RawData(name, ResourceKey::FromId(RESOURCE_RCDATA), start);
        }
        else if (typeToken.kind == RcToken::Kind::identifier)
        {
            m_lx.Next();
            // The copied token keeps the script's spelling; the upper-cased form served only to
            // compare keywords.
            RawData(name, ResourceKey::FromName(typeToken.text), start);
        }
        else if (typeToken.kind == RcToken::Kind::string)
        {
            // Name() takes the type token itself, so there is no Next() here, unlike the branches
            // above.
            RawData(name, Name("resource type"), start);
        }
        else if (typeToken.kind == RcToken::Kind::number)
        {
            const ResourceKey typeKey = Name("resource type");
            if (typeKey.GetId() == 0)
                RcLexer::Fail(typeToken, "resource type 0 is not allowed");
            RawData(name, typeKey, start);
        }
        else
        {
            Fail("resource type expected" + Found());
        }
    }

    // Packs a language id: the primary language in the low 10 bits and the sublanguage in the 6
    // above. LANGUAGE 9, 1 gives (1 << 10) | 9, which is 1033 or 0x409.
    WORD Language()
    {
        const WORD primary = Number16("language");
        ExpectComma();
        const WORD sub = Number16("sublanguage");
        if (primary > 0x3FF || sub > 0x3F)
            Fail("language out of range");
        return static_cast<WORD>((sub << 10) | primary);
    }

    // CHARACTERISTICS, LANGUAGE and VERSION before BEGIN; returns the resource's language.
    WORD OptionalStatements()
    {
        // Starts from the script's current language and returns a local result, so m_language
        // stays as it was for the next resource. The numbers of CHARACTERISTICS and VERSION are
        // checked for 32 bits and dropped.
        WORD language = m_language;
        for (;;)
        {
            if (m_lx.Accept("LANGUAGE"))
                language = Language();
            else if (m_lx.Accept("CHARACTERISTICS") || m_lx.Accept("VERSION"))
                Number32("value");
            else
                return language;
        }
    }

    // Files a finished resource. The same type and name may appear again in another language; all
    // three equal is an error, placed at the start of the second statement.
    void Add(const RcToken& at, ResourceKey type, ResourceKey name, WORD language, std::vector<BYTE> data)
    {
        for (const ResourceEntry& entry : m_entries)
        {
            if (entry.type.Matches(type) && entry.name.Matches(name) && entry.language == language)
                RcLexer::Fail(at, "resource " + name.Describe().Str() + " of type " + type.Describe().Str() +
                                      " is defined twice");
        }
        m_entries.push_back(ResourceEntry{std::move(type), std::move(name), language, std::move(data)});
    }

    // `at` is the token that named the file. It tells the lexer which folder to look in first, and
    // it is where a missing, unreadable or too large file is reported.
    std::vector<BYTE> ReadFile(const RcToken& at, const std::string& name)
    {
        const std::string path = m_lx.ResolveFile(name, at);
        std::ifstream in(path, std::ios::binary);
        if (!in)
            RcLexer::Fail(at, "cannot read '" + name + "'");
        // The extra parentheses around the first iterator make this a variable; without them the
        // line would declare a function.
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() > kLargestFile)
            RcLexer::Fail(at, "'" + name + "' is too large");
        return bytes;
    }

    // Only collects the strings in m_strings; the resources are made by MakeStringBlocks() at the
    // end. A table with nothing between BEGIN and END adds nothing.
    void StringTable(const RcToken& start)
    {
        SkipMemoryOptions();
        const WORD language = OptionalStatements();
        ExpectBegin();
        while (!AcceptEnd())
        {
            const RcToken at = m_lx.Peek();
            const Value id = Expression();
            if (id.value < 0 || id.value > 0xFFFF)
                RcLexer::Fail(at, "string id must be a number from 0 to 65535");
            // The comma between id and text is optional.
            m_lx.Accept(",");
            const RcToken textAt = m_lx.Peek();
            const std::string text = String("string");
            if (text.size() > 0xFFFE)
                RcLexer::Fail(textAt, "string is too long");
            // The key includes the language, so translations may share an id. Since the map spans
            // the whole script, a repeated id is also found when its two texts stand in different
            // tables.
            const auto key = std::make_pair(language, static_cast<WORD>(id.value));
            if (m_strings.count(key))
                RcLexer::Fail(at, "string " + std::to_string(id.value) + " is defined twice");
            m_strings.emplace(key, StringDef{text, start});
        }
    }

    // Strings are stored 16 to a resource, as Windows does: block number id / 16 + 1, position id
    // % 16. String 100 goes to block 7, position 4; id 65535 goes to block 4096, position 15. Each
    // language has its own blocks.
    void MakeStringBlocks()
    {
        std::map<std::pair<WORD, WORD>, std::vector<CString>> blocks;
        for (const auto& [key, def] : m_strings)
        {
            auto& block = blocks[{key.first, static_cast<WORD>(key.second / 16 + 1)}];
            // Creates 16 empty strings on the first visit and changes nothing later. Ids the
            // script did not define stay empty, which keeps the others at their positions.
            block.resize(16);
            block[key.second % 16] = CString(def.text);
        }
        for (const auto& [key, strings] : blocks)
            m_entries.push_back(ResourceEntry{ResourceKey::FromId(RESOURCE_STRING),
                                              ResourceKey::FromId(key.second), key.first,
                                              EncodeStringBlock(strings)});
    }

    // Reads the position and size, then the dialog's statements in any order, then the controls.
    // It does not use OptionalStatements(), because LANGUAGE and the like may be mixed with STYLE,
    // FONT and the rest.
    void Dialog(const ResourceKey& name, bool extended, const RcToken& start)
    {
        SkipMemoryOptions();
        DialogTemplate dialog;
        dialog.extended = extended;
        dialog.x = Coordinate();
        ExpectComma();
        dialog.y = Coordinate();
        ExpectComma();
        dialog.cx = Coordinate();
        ExpectComma();
        dialog.cy = Coordinate();
        // The help id exists only in DIALOGEX. In a plain DIALOG the comma is left unread and
        // becomes an error in the loop below.
        if (extended && m_lx.Accept(","))
            dialog.helpId = Number32("help id");
        // Used when the script has no STYLE; a STYLE statement replaces it entirely.
        DWORD style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        bool hasCaption = false;
        bool hasFont = false;
        WORD language = m_language;
        while (!AtBegin())
        {
            if (m_lx.Accept("STYLE"))
            {
                style = Style(0);
            }
            else if (m_lx.Accept("EXSTYLE"))
            {
                dialog.exStyle = Style(0);
            }
            else if (m_lx.Accept("CAPTION"))
            {
                dialog.caption = CString(String("caption"));
                hasCaption = true;
            }
            else if (m_lx.Accept("FONT"))
            {
                dialog.pointSize = Number16("point size");
                ExpectComma();
                dialog.faceName = CString(String("font name"));
                // The rest of FONT is optional, but a weight must be followed by the italic flag,
                // and only then may the character set come. Any italic value other than 0 is
                // stored as 1.
                if (m_lx.Accept(","))
                {
                    dialog.weight = Number16("font weight");
                    ExpectComma();
                    dialog.italic = static_cast<BYTE>(Number16("italic flag") != 0);
                    if (m_lx.Accept(","))
                        dialog.charSet = static_cast<BYTE>(Number16("character set"));
                }
                hasFont = true;
            }
            else if (m_lx.Accept("MENU"))
            {
                dialog.menu = Name("menu name");
            }
            else if (m_lx.Accept("CLASS"))
            {
                dialog.className = CString(String("class name"));
            }
            else if (m_lx.Accept("LANGUAGE"))
            {
                language = Language();
            }
            else if (m_lx.Accept("CHARACTERISTICS") || m_lx.Accept("VERSION"))
            {
                Number32("value");
            }
            else
            {
                Fail("BEGIN or a dialog statement expected" + Found());
            }
        }
        // Added after the loop because STYLE starts from 0: set at once, the bit would be lost
        // when STYLE comes after CAPTION. The same holds for DS_SETFONT, which tells readers of
        // the template that font fields are present.
        if (hasCaption)
            style |= WS_CAPTION;
        if (hasFont)
            style |= DS_SETFONT;
        dialog.style = style;
        ExpectBegin();
        while (!AcceptEnd())
            dialog.items.push_back(Control(extended));
        // The template counts its controls in 16 bits.
        if (dialog.items.size() > 0xFFFF)
            RcLexer::Fail(start, "too many controls");
        Add(start, ResourceKey::FromId(RESOURCE_DIALOG), name, language, EncodeDialogTemplate(dialog));
    }

    // A string may be empty here, which Name() would refuse. Anything else goes to Name(), so a
    // number becomes a resource id, as a static control that shows an image needs.
    ResourceKey ControlText()
    {
        if (m_lx.Peek().kind == RcToken::Kind::string)
            return ResourceKey::FromName(String("control text"));
        return Name("control text");
    }

    // DIALOGEX stores 32-bit ids, so -1 becomes 0xFFFFFFFF. A plain DIALOG has 16 bits: -1, the
    // usual id of static texts, becomes 0xFFFF, and other negative numbers are refused.
    DWORD ControlId(bool extended)
    {
        const RcToken at = m_lx.Peek();
        const Value v = Expression();
        if (extended)
        {
            if (v.value < INT32_MIN || v.value > static_cast<std::int64_t>(UINT32_MAX))
                RcLexer::Fail(at, "control id does not fit 32 bits");
            return static_cast<DWORD>(v.value);
        }
        if (v.value < -1 || v.value > 0xFFFF)
            RcLexer::Fail(at, "control id does not fit 16 bits");
        return static_cast<DWORD>(v.value) & 0xFFFF;
    }

    void Rectangle(DialogItemTemplate& item)
    {
        item.x = Coordinate();
        ExpectComma();
        item.y = Coordinate();
        ExpectComma();
        item.cx = Coordinate();
        ExpectComma();
        item.cy = Coordinate();
    }

    // The optional tail of a control: [, style [, exstyle [, help id]]].
    void ControlTail(DialogItemTemplate& item, DWORD defaultStyle, bool extended, bool hasStyle,
                     DWORD kindBits = 0)
    {
        // Set first, for a control that ends here without a style. The parts nest, so an extended
        // style can follow only a style, and a help id only an extended style.
        item.style = defaultStyle;
        if (hasStyle && m_lx.Accept(","))
        {
            item.style = Style(defaultStyle, kindBits);
            if (m_lx.Accept(","))
            {
                item.exStyle = Style(0);
                if (extended && m_lx.Accept(","))
                    item.helpId = Number32("help id");
            }
        }
    }

    // Reads one control statement. The generic CONTROL has its style before the rectangle and
    // requires it; the other forms have it after, as an option.
    DialogItemTemplate Control(bool extended)
    {
        const RcToken keyword = m_lx.Peek();
        if (keyword.kind != RcToken::Kind::identifier)
            Fail("control statement expected" + Found());
        const std::string word = Upper(keyword.text);
        DialogItemTemplate item;
        const DWORD base = WS_CHILD | WS_VISIBLE;
        if (word == "CONTROL")
        {
            m_lx.Next();
            item.text = ControlText();
            ExpectComma();
            item.id = ControlId(extended);
            ExpectComma();
            const RcToken classToken = m_lx.Peek();
            // A class in quotes is taken as it is written, so a script can name its own window
            // classes. Without quotes it must be one of the keywords of kClassKeywords.
            if (classToken.kind == RcToken::Kind::string)
            {
                item.className = CString(String("class name"));
            }
            else
            {
                for (const auto& [classKeyword, className] : kClassKeywords)
                {
                    if (classToken.IsKeyword(classKeyword))
                        item.className = className;
                }
                // No keyword matched, so the name is still empty. The token is taken only after
                // this check, so that the message can show it.
                if (item.className.IsEmpty())
                    Fail("control class expected" + Found());
                m_lx.Next();
            }
            ExpectComma();
            item.style = Style(base);
            ExpectComma();
            Rectangle(item);
            if (m_lx.Accept(","))
            {
                item.exStyle = Style(0);
                if (extended && m_lx.Accept(","))
                    item.helpId = Number32("help id");
            }
            return item;
        }
        if (word == "ICON")
        {
            m_lx.Next();
            item.className = "Static";
            // The text of an icon control is the id or name of an icon resource, so it is read by
            // Name() and cannot be empty.
            item.text = Name("icon name");
            ExpectComma();
            item.id = ControlId(extended);
            ExpectComma();
            item.x = Coordinate();
            ExpectComma();
            item.y = Coordinate();
            item.style = base | SS_ICON;
            // The size may be left out, but a width needs a height after it. The style and the
            // rest of the tail can follow only when the size is given.
            if (m_lx.Accept(","))
            {
                item.cx = Coordinate();
                ExpectComma();
                item.cy = Coordinate();
                ControlTail(item, base | SS_ICON, extended, true);
            }
            return item;
        }
        for (const ControlKind& kind : kControlKinds)
        {
            if (word != kind.keyword)
                continue;
            m_lx.Next();
            item.className = kind.className;
            if (kind.hasText)
            {
                item.text = ControlText();
                ExpectComma();
            }
            item.id = ControlId(extended);
            ExpectComma();
            Rectangle(item);
            ControlTail(item, base | kind.style, extended, true, kind.kindBits);
            return item;
        }
        // Reached when no row of the table fits. Fail() does not return, so no value is needed
        // here.
        RcLexer::Fail(keyword, "unknown control '" + keyword.text + "'");
    }

    void Menu(const ResourceKey& name, bool extended, const RcToken& start)
    {
        SkipMemoryOptions();
        const WORD language = OptionalStatements();
        MenuTemplate menu;
        menu.extended = extended;
        ExpectBegin();
        // MenuItems() takes the closing END itself, so BEGIN has to be read before the call and
        // nothing after it.
        menu.items = MenuItems(extended, 0);
        if (menu.items.empty())
            RcLexer::Fail(start, "a menu needs at least one item");
        Add(start, ResourceKey::FromId(RESOURCE_MENU), name, language, EncodeMenuTemplate(menu));
    }

    // Reads exactly one option and fails on anything else. AtMenuOption() repeats these keywords
    // and has to be kept in step: one missing there would be understood only after a comma.
    UINT MenuOption()
    {
        static const std::pair<const char*, UINT> options[] = {
            {"CHECKED", MF_CHECKED},           {"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED},
            {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP},
        };
        for (const auto& [keyword, flag] : options)
        {
            if (m_lx.Accept(keyword))
                return flag;
        }
        Fail("menu item option expected" + Found());
    }

    bool AtMenuOption() const
    {
        for (const char* keyword : {"CHECKED", "GRAYED", "INACTIVE", "MENUBARBREAK", "MENUBREAK", "HELP"})
        {
            if (m_lx.Peek().IsKeyword(keyword))
                return true;
        }
        return false;
    }

    // Commas between options may be left out: CHECKED, GRAYED and CHECKED GRAYED give the same
    // flags. After a comma, though, an option must follow.
    UINT MenuOptions()
    {
        UINT flags = 0;
        for (;;)
        {
            if (m_lx.Peek().IsPunct(","))
            {
                m_lx.Next();
                flags |= MenuOption();
            }
            else if (AtMenuOption())
            {
                flags |= MenuOption();
            }
            else
            {
                return flags;
            }
        }
    }

    // An optional number of a MENUEX item: absent before ',' or the item's end.
    bool OptionalNumber(DWORD& value, const char* what)
    {
        // A menu item has no closing mark, so the next MENUITEM, POPUP, BEGIN or END also shows
        // that the number is absent. The value is then left alone, which keeps the caller's 0.
        const RcToken& token = m_lx.Peek();
        if (token.IsPunct(",") || token.IsPunct("}") || token.IsPunct("{") || token.IsKeyword("END") ||
            token.IsKeyword("BEGIN") || token.IsKeyword("MENUITEM") || token.IsKeyword("POPUP") ||
            token.kind == RcToken::Kind::end)
            return false;
        value = Number32(what);
        return true;
    }

    std::vector<MenuItemTemplate> MenuItems(bool extended, int depth)
    {
        // The menu itself has depth 0 and each pop-up adds one, so pop-ups may nest eight deep.
        // The limit also bounds the recursion.
        if (depth > 8)
            Fail("menus nested too deeply");
        std::vector<MenuItemTemplate> items;
        while (!AcceptEnd())
        {
            MenuItemTemplate item;
            if (m_lx.Accept("MENUITEM"))
            {
                if (m_lx.Accept("SEPARATOR"))
                {
                    // A separator has no text or id to read, and the form is the same in MENU and
                    // MENUEX.
                    item.flags = MF_SEPARATOR;
                }
                else if (!extended)
                {
                    item.text = CString(String("menu item text"));
                    ExpectComma();
                    const RcToken at = m_lx.Peek();
                    const Value id = Expression();
                    if (id.value < -1 || id.value > 0xFFFF)
                        RcLexer::Fail(at, "menu command id does not fit 16 bits");
                    // As with control ids in a plain dialog, -1 is allowed and becomes 0xFFFF.
                    item.id = static_cast<UINT>(id.value) & 0xFFFF;
                    item.flags = MenuOptions();
                }
                else
                {
                    item.text = CString(String("menu item text"));
                    DWORD id = 0;
                    DWORD type = 0;
                    DWORD state = 0;
                    // In MENUEX the numbers go by position and may be left empty: after the text,
                    // ", 5, , 8" gives id 5, type 0 and state 8. Each comma opens the next field,
                    // so the checks are nested.
                    if (m_lx.Accept(","))
                    {
                        OptionalNumber(id, "menu command id");
                        if (m_lx.Accept(","))
                        {
                            OptionalNumber(type, "menu item type");
                            if (m_lx.Accept(","))
                                OptionalNumber(state, "menu item state");
                        }
                    }
                    item.id = id;
                    // Type and state share one set of flags. MF_POPUP is cleared because this item
                    // has no children, and that bit marks an item whose children follow.
                    item.flags = (type | state) & ~static_cast<DWORD>(MF_POPUP);
                }
            }
            else if (m_lx.Accept("POPUP"))
            {
                item.text = CString(String("pop-up text"));
                if (!extended)
                {
                    item.flags = MenuOptions() | MF_POPUP;
                }
                else
                {
                    DWORD id = 0;
                    DWORD type = 0;
                    DWORD state = 0;
                    DWORD helpId = 0;
                    if (m_lx.Accept(","))
                    {
                        OptionalNumber(id, "pop-up id");
                        if (m_lx.Accept(","))
                        {
                            OptionalNumber(type, "pop-up type");
                            if (m_lx.Accept(","))
                            {
                                OptionalNumber(state, "pop-up state");
                                if (m_lx.Accept(","))
                                    OptionalNumber(helpId, "help id");
                            }
                        }
                    }
                    item.id = id;
                    item.helpId = helpId;
                    // Set whatever the script's type says, since a POPUP statement has a child
                    // list.
                    item.flags = type | state | MF_POPUP;
                }
                ExpectBegin();
                item.items = MenuItems(extended, depth + 1);
            }
            else
            {
                Fail("MENUITEM or POPUP expected" + Found());
            }
            items.push_back(std::move(item));
        }
        if (items.size() > 0xFFFF)
            Fail("too many menu items");
        return items;
    }

    void Accelerators(const ResourceKey& name, const RcToken& start)
    {
        SkipMemoryOptions();
        const WORD language = OptionalStatements();
        ExpectBegin();
        std::vector<ACCEL> table;
        while (!AcceptEnd())
        {
            const RcToken at = m_lx.Peek();
            std::string keyText;
            bool isText = false;
            DWORD key = 0;
            if (at.kind == RcToken::Kind::string)
            {
                keyText = m_lx.Next().text;
                isText = true;
            }
            else
            {
                // Number32() with its own check, not Number16(), which would let -1 through as
                // 0xFFFF. Here -1 becomes 0xFFFFFFFF and is refused.
                key = Number32("key");
                if (key > 0xFFFF)
                    RcLexer::Fail(at, "key does not fit 16 bits");
            }
            ExpectComma();
            const WORD command = Number16("command id");
            BYTE flags = 0;
            bool ascii = false;
            // The options come in any order after the key, so the key's text is kept and turned
            // into a code only after this loop, when VIRTKEY is known.
            while (m_lx.Accept(","))
            {
                if (m_lx.Accept("VIRTKEY"))
                    flags |= FVIRTKEY;
                else if (m_lx.Accept("ASCII"))
                    ascii = true;
                else if (m_lx.Accept("NOINVERT"))
                    flags |= FNOINVERT;
                else if (m_lx.Accept("ALT"))
                    flags |= FALT;
                else if (m_lx.Accept("SHIFT"))
                    flags |= FSHIFT;
                else if (m_lx.Accept("CONTROL"))
                    flags |= FCONTROL;
                else
                    Fail("accelerator option expected" + Found());
            }
            // ASCII sets no flag of its own, as it is what the absence of FVIRTKEY means. It is
            // noted only to find this conflict.
            if (ascii && (flags & FVIRTKEY))
                RcLexer::Fail(at, "an accelerator cannot be both ASCII and VIRTKEY");
            // A character code already includes the effect of Shift and Ctrl, so these flags have
            // a meaning only for virtual keys. ALT is allowed with both.
            if (!(flags & FVIRTKEY) && (flags & (FSHIFT | FCONTROL)))
                RcLexer::Fail(at, "SHIFT and CONTROL need VIRTKEY");
            if (isText)
            {
                if (keyText.size() == 2 && keyText[0] == '^')
                {
                    // "^C" is Ctrl+C as a control character: 'C' is 67 and '@' is 64, so the key
                    // is 3. The letter is upper-cased first, so "^c" gives 3 too. The range from
                    // '@' to '_' yields codes 0 to 31.
                    const char letter =
                        static_cast<char>(std::toupper(static_cast<unsigned char>(keyText[1])));
                    if (letter < '@' || letter > '_' || (flags & FVIRTKEY))
                        RcLexer::Fail(at, "'^' needs a letter and no VIRTKEY");
                    key = static_cast<DWORD>(letter - '@');
                }
                else if (keyText.size() == 1 && static_cast<unsigned char>(keyText[0]) < 0x80)
                {
                    key = static_cast<unsigned char>(keyText[0]);
                    // The virtual key codes of letters are their capitals, so "a" with VIRTKEY is
                    // 65. Without it the case counts, and "a" stays 97.
                    if (flags & FVIRTKEY)
                        key = static_cast<DWORD>(std::toupper(static_cast<int>(key)));
                }
                else
                {
                    RcLexer::Fail(at, "an accelerator key is one ASCII character or '^' and a letter");
                }
            }
            table.push_back(ACCEL{flags, static_cast<WORD>(key), command});
        }
        if (table.size() > 0xFFFF)
            RcLexer::Fail(start, "too many accelerators");
        Add(start, ResourceKey::FromId(RESOURCE_ACCELERATOR), name, language, EncodeAcceleratorTable(table));
    }

    // Checks the file while compiling, so a damaged image is an error in the script's line. Images
    // have no optional statements, so they take the script's current language.
    void Image(const ResourceKey& name, const std::string& type, const RcToken& start)
    {
        SkipMemoryOptions();
        const RcToken at = m_lx.Peek();
        const std::string file = FileName();
        std::vector<BYTE> bytes = ReadFile(at, file);
        CString error;
        if (type == "BITMAP")
        {
            // The length is tested first, so the two bytes of the signature exist when they are
            // read.
            if (bytes.size() < kBitmapFileHeader || bytes[0] != 'B' || bytes[1] != 'M')
                RcLexer::Fail(at, "'" + file + "' is not a bitmap file");
            bytes.erase(bytes.begin(), bytes.begin() + kBitmapFileHeader);
            // The decoded image is thrown away: decoding only proves that the data can be read.
            // What is stored is the file's own bytes after the header.
            ResourceImage image;
            if (!DecodePackedDib(bytes.data(), bytes.size(), image, &error))
                RcLexer::Fail(at, "'" + file + "': " + error.Str());
            Add(start, ResourceKey::FromId(RESOURCE_BITMAP), name, m_language, std::move(bytes));
            return;
        }
        // Gives the kind found in the file, or 0 with a reason in `error`. The kind must agree
        // with the statement, so a cursor file cannot be stored as an ICON.
        const WORD kind = CheckIconFile(bytes.data(), bytes.size(), error);
        if (kind == 0)
            RcLexer::Fail(at, "'" + file + "': " + error.Str());
        if (type == "ICON" && kind != ICON_FILE_ICON)
            RcLexer::Fail(at, "'" + file + "' is a cursor file, not an icon file");
        if (type == "CURSOR" && kind != ICON_FILE_CURSOR)
            RcLexer::Fail(at, "'" + file + "' is an icon file, not a cursor file");
        // The whole file becomes one entry, with all the images it holds.
        Add(start, ResourceKey::FromId(type == "ICON" ? RESOURCE_ICON : RESOURCE_CURSOR), name, m_language,
            std::move(bytes));
    }

    void RawData(const ResourceKey& name, const ResourceKey& type, const RcToken& start)
    {
        SkipMemoryOptions();
        const WORD language = OptionalStatements();
        const RcToken at = m_lx.Peek();
        std::vector<BYTE> bytes;
        // A string directly after the type is a file name. Data written in the script needs BEGIN,
        // even when it starts with a string.
        if (at.kind == RcToken::Kind::string)
        {
            bytes = ReadFile(at, FileName());
        }
        else
        {
            ExpectBegin();
            ByteWriter out;
            while (!AcceptEnd())
            {
                if (m_lx.Peek().kind == RcToken::Kind::string)
                {
                    // Taken straight from the lexer, not through String(), because raw data may
                    // hold bytes that are not UTF-8. No closing zero is added; a script that wants
                    // one writes it.
                    const std::string text = m_lx.Next().text;
                    out.Bytes(text.data(), text.size());
                }
                else
                {
                    const RcToken valueAt = m_lx.Peek();
                    const Value v = Expression();
                    // Numbers take 2 bytes, or 4 when the expression is long, so 1, 2L makes 6
                    // bytes. A value that does not fit is an error instead of being cut.
                    if (v.isLong)
                    {
                        if (v.value < INT32_MIN || v.value > static_cast<std::int64_t>(UINT32_MAX))
                            RcLexer::Fail(valueAt, "value does not fit 32 bits");
                        out.U32(static_cast<DWORD>(v.value));
                    }
                    else
                    {
                        if (v.value < -32768 || v.value > 0xFFFF)
                            RcLexer::Fail(valueAt, "value does not fit 16 bits (write it with L for 32)");
                        out.U16(static_cast<unsigned>(v.value) & 0xFFFF);
                    }
                }
                // Commas between values are optional.
                m_lx.Accept(",");
            }
            bytes = out.Take();
        }
        Add(start, type, name, language, std::move(bytes));
    }

    // Reads one to four parts; those left out are 0. 1,2,3,4 gives high 0x00010002 and low
    // 0x00030004, while 5 alone gives 0x00050000 and 0.
    void FourPartVersion(DWORD& high, DWORD& low)
    {
        WORD parts[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
        {
            parts[i] = Number16("version part");
            if (!m_lx.Accept(","))
                break;
        }
        high = (static_cast<DWORD>(parts[0]) << 16) | parts[1];
        low = (static_cast<DWORD>(parts[2]) << 16) | parts[3];
    }

    void VersionInfo(const ResourceKey& name, const RcToken& start)
    {
        SkipMemoryOptions();
        // All zero at first, so a statement that the script leaves out is stored as 0.
        VS_FIXEDFILEINFO fixed{};
        fixed.dwSignature = VS_FFI_SIGNATURE;
        fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
        WORD language = m_language;
        while (!AtBegin())
        {
            if (m_lx.Accept("FILEVERSION"))
                FourPartVersion(fixed.dwFileVersionMS, fixed.dwFileVersionLS);
            else if (m_lx.Accept("PRODUCTVERSION"))
                FourPartVersion(fixed.dwProductVersionMS, fixed.dwProductVersionLS);
            else if (m_lx.Accept("FILEFLAGSMASK"))
                fixed.dwFileFlagsMask = Number32("flags mask");
            else if (m_lx.Accept("FILEFLAGS"))
                fixed.dwFileFlags = Number32("flags");
            else if (m_lx.Accept("FILEOS"))
                fixed.dwFileOS = Number32("operating system");
            else if (m_lx.Accept("FILETYPE"))
                fixed.dwFileType = Number32("file type");
            else if (m_lx.Accept("FILESUBTYPE"))
                fixed.dwFileSubtype = Number32("file subtype");
            else if (m_lx.Accept("LANGUAGE"))
                language = Language();
            else
                Fail("BEGIN or a version statement expected" + Found());
        }
        // The resource is a tree. Its root has a fixed key and the fixed numbers as its value, and
        // the script's blocks become its children.
        VersionNode root;
        root.key = "VS_VERSION_INFO";
        root.value = EncodeFixedFileInfo(fixed);
        ExpectBegin();
        root.children = VersionBlock(0);
        std::vector<BYTE> bytes;
        // The stored form keeps lengths in 16 bits, so the encoder can fail, and the size is known
        // only once the whole tree is built.
        if (!EncodeVersionInfo(root, bytes))
            RcLexer::Fail(start, "version information is larger than 64 KB");
        Add(start, ResourceKey::FromId(RESOURCE_VERSION), name, language, std::move(bytes));
    }

    // Reads up to the matching END and calls itself for each nested BLOCK. The root's list has
    // depth 0, so blocks may nest four deep.
    std::vector<VersionNode> VersionBlock(int depth)
    {
        if (depth > 4)
            Fail("version blocks nested too deeply");
        std::vector<VersionNode> nodes;
        while (!AcceptEnd())
        {
            VersionNode node;
            if (m_lx.Accept("BLOCK"))
            {
                node.key = CString(String("block name"));
                ExpectBegin();
                node.children = VersionBlock(depth + 1);
            }
            else if (m_lx.Peek().IsKeyword("VALUE"))
            {
                const RcToken valueAt = m_lx.Next();
                node.key = CString(String("value name"));
                bool numbers = false;
                bool texts = false;
                ByteWriter binary;
                std::string text;
                // The parts of a VALUE are gathered over the commas: texts are joined without a
                // separator, so "a", "b" is ab, and numbers are written one after another. A VALUE
                // with nothing after its name gets an empty value.
                while (m_lx.Accept(","))
                {
                    if (m_lx.Peek().kind == RcToken::Kind::string)
                    {
                        text += String("value");
                        texts = true;
                    }
                    else
                    {
                        const RcToken at = m_lx.Peek();
                        const Value v = Expression();
                        if (v.isLong)
                            binary.U32(static_cast<DWORD>(v.value));
                        else if (v.value < -32768 || v.value > 0xFFFF)
                            RcLexer::Fail(at, "value does not fit 16 bits (write it with L for 32)");
                        else
                            binary.U16(static_cast<unsigned>(v.value) & 0xFFFF);
                        numbers = true;
                    }
                }
                if (numbers && texts)
                    RcLexer::Fail(valueAt, "a VALUE holds texts or numbers, not both");
                if (texts)
                {
                    // The closing zero some scripts spell out is added by the stored form.
                    while (!text.empty() && text.back() == '\0')
                        text.pop_back();
                    node.isText = true;
                    node.value.assign(text.begin(), text.end());
                }
                else
                {
                    node.value = binary.Take();
                }
            }
            else
            {
                Fail("BLOCK or VALUE expected" + Found());
            }
            // Checked after both branches, so it covers the name of a BLOCK as well as that of a
            // VALUE.
            if (node.key.IsEmpty())
                Fail("version keys must not be empty");
            nodes.push_back(std::move(node));
        }
        return nodes;
    }

    struct StringDef
    {
        std::string text;
        RcToken at;
    };

    RcLexer& m_lx;
    // The language for resources without one of their own: 0, the neutral language, until the
    // first LANGUAGE statement.
    WORD m_language = 0;
    // In script order while parsing; ParseAll() adds the string blocks and sorts it.
    std::vector<ResourceEntry> m_entries;
    // Keyed by language and string id. Filled by StringTable() and turned into resources by
    // MakeStringBlocks().
    std::map<std::pair<WORD, WORD>, StringDef> m_strings;
};

std::string EscapeForMake(const std::string& path)
{
    std::string out;
    for (char c : path)
    {
        if (c == ' ' || c == '#')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}
} // namespace

// Runs the whole compilation. RcError passes through to the caller, so there is either a complete
// result or none.
RcCompilation CompileResourceScript(const std::string& path, const std::vector<std::string>& includeDirs)
{
    RcLexer lexer(includeDirs);
    lexer.Open(path);
    Parser parser(lexer);
    parser.ParseAll();
    RcCompilation result;
    result.entries = parser.TakeEntries();
    // Read after the parse, because the list grows as headers are included and images or data
    // files are named.
    result.dependencies = lexer.Dependencies();
    return result;
}

// Writes one make rule with each dependency on its own line, joined by a backslash at the line's
// end. With no dependencies the result is just the target, a colon and a line break.
std::string MakeDependencyFile(const std::string& target, const std::vector<std::string>& dependencies)
{
    std::string out = EscapeForMake(target) + ":";
    for (const std::string& dependency : dependencies)
        out += " \\\n  " + EscapeForMake(dependency);
    out += "\n";
    return out;
}
