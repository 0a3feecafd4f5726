// CTranspilerSepar: the first stage of the script compiler. It blanks comments and the
// contents of string literals in a working copy of the source, cuts the text into tokens
// and binds every token to an object of the script engine: a punctuation or keyword object,
// a constant, an argument of the script's argument set, a member of one, or an operator.
// Positions are byte offsets into the text; the working copy has the source's length, so an
// offset means the same place in both.
#pragma once

#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/OperBase.h"
#include "engine/transp/CompObject.h"
#include "engine/transp/TokenTable.h"
#include "platform/base/Array.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CArgSetBase;
class CMemberArgBase;
class CMsgBase;
class COperBase;

using CCompObjectArray = CTypedPtrArray<CPtrArray, CCompObject*>;

class CTranspilerSepar : public CCompilerBase
{
    DECLARE_DYNAMIC(CTranspilerSepar)
public:
    // Fills the keyword table when it is still empty.
    CTranspilerSepar();
    CTranspilerSepar(const CTranspilerSepar&) = delete;
    CTranspilerSepar& operator=(const CTranspilerSepar&) = delete;
    ~CTranspilerSepar() override;

    // Keyword table lookup: exact, case-sensitive.
    virtual CCompObject* GetKeyWordPtr(const char* name);
    virtual COperBase* GetOperPtr(const char* name);
    virtual CArgBase* GetArgPtr(const char* name);
    virtual int IsAloneChar(char c);
    virtual int IsDoubleChar(const char* p);
    virtual int Separate();
    virtual int FindNames();
    // Put an existing argument into the temporary set when it is a constant, a temporary
    // or a reference respectively; 0 only for a null argument.
    virtual int AddConstArg(CArgBase* arg);
    // Asks the temporary set for a new temporary of that class; 1 when it made one.
    virtual int AddTempArg(CRuntimeClass* argClass);
    virtual int AddTempArg(CArgBase* arg);
    virtual int AddReferenceArg(CArgBase* arg);

    // Blanks comments and the contents of string literals in the working copy; never fails.
    int RemoveComments();
    // Records a token start at `pos`; when a number starts there, moves `pos` to its last
    // character.
    void AddBegin(int& pos);

    int GetObjCount() const { return m_tokens.GetSize(); }
    CMathObject* GetObj(int index)
    {
        return index >= 0 && index < m_tokens.GetSize() ? m_tokens.At(index).m_pObj : nullptr;
    }
    // Arguments and operators answer their kind tests (asked when the token was bound);
    // nothing else does. Asked for every token the parser looks at: inline.
    CArgBase* GetArg(int index)
    {
        if (index < 0 || index >= m_tokens.GetSize())
            return nullptr;
        const CToken& token = m_tokens.At(index);
        return (token.m_nKind & CToken::kArg) ? static_cast<CArgBase*>(token.m_pObj) : nullptr;
    }
    COperBase* GetOper(int index)
    {
        if (index < 0 || index >= m_tokens.GetSize())
            return nullptr;
        const CToken& token = m_tokens.At(index);
        return (token.m_nKind & CToken::kOper) ? static_cast<COperBase*>(token.m_pObj) : nullptr;
    }
    BOOL IsType(int index, int type) { return TypeOf(index) == type; }
    BOOL IsArg(int index) { return GetArg(index) != nullptr; }
    BOOL IsNoArg(int index)
    {
        return index >= 0 && index < m_tokens.GetSize() && (m_tokens.At(index).m_nKind & CToken::kNoResult);
    }
    // The working copy at the token's start.
    char* GetBegin(int index);
    char* GetHlpPtr(int index) { return GetBegin(index); }
    LONG GetStart(int index) const { return m_tokens.At(index).m_nStart; }
    // The source from the token's start to the next token's start (to the end of the text
    // for the last one), unchanged.
    void GetString(int index, CString& out);
    // The same text, kept by the compiler until the next call.
    const char* SourceText(int index);
    BOOL IsEmpty() const { return m_bEmpty; }
    CMemberArgBase* GetMemberArgPtr(int index, const char* text);
    CCompObject* GetKeyWordPtr(const char* name, CCompObjectArray& table);

    CArgBase* AddConstArg(float value, const char* name);
    CArgBase* AddConstArg(LONG value, const char* name);
    CArgBase* AddConstArg(const char* text);

    // Records the message for token `index` (none for a negative index): 1 from AddMsg, 0
    // from AddError, so that a failing step returns what AddError returned.
    int AddMsg(int index, CMsgBase& msg);
    int AddError(int index, CMsgBase& msg);

    // Token table queries between two indexes, inclusive; -1 when nothing is found.
    int Find(int type, int first, int last) { return Find(type, type, first, last); }
    int Find(int type1, int type2, int first, int last)
    {
        if (!MayHold(type1) && !MayHold(type2))
            return -1;
        first = first > 0 ? first : 0;
        last = last < m_tokens.GetSize() - 1 ? last : m_tokens.GetSize() - 1;
        return first <= last ? m_tokens.FindType(type1, type2, first, last) : -1;
    }
    int FindReverse(int type, int first, int last)
    {
        if (!MayHold(type))
            return -1;
        first = first > 0 ? first : 0;
        last = last < m_tokens.GetSize() - 1 ? last : m_tokens.GetSize() - 1;
        return first <= last ? m_tokens.FindTypeReverse(type, first, last) : -1;
    }
    // The closing token that brings the depth, 1 at `first`, to 0.
    int FindCorresp(int openType, int closeType, int first, int last);

    CArgSetBase* GetTempArgs() const { return m_pTempArgs; }

    // The standard operator characters and pairs (what IsAloneChar and IsDoubleChar answer).
    static int IsOperatorChar(char c);
    static int IsOperatorPair(const char* p);

    static CCompObjectArray m_KeyWords;

protected:
    int GetTextLength() const { return m_nTextLength; }
    // Where the text of token `index` ends: the start of the next token that is not marked
    // as deleted later, or the end of the text.
    LONG TextEnd(int index) const;
    // AddBegin, inlined into the separator.
    void AddTokenAt(int& pos);
    // Separate's loop, made once for the standard character classes (answered in place) and
    // once for a class that answers them itself.
    template <bool Plain> void SeparateTokens();
    // The type of the token's object; -1 for an unbound token.
    int TypeOf(int index) const
    {
        return index >= 0 && index < m_tokens.GetSize() ? m_tokens.At(index).m_nType : -1;
    }

    // The token types bound since the names were found, one bit per type below 63, known
    // while m_bTypesKnown: a scan for a type that no token has had is answered at once (a
    // script without brackets, commas or braces is never scanned for them).
    static std::uint64_t TypeBit(int type) { return type >= 0 && type < 63 ? std::uint64_t{1} << type : 0; }
    void NoteType(int type) { m_typesSeen |= TypeBit(type); }
    void StartTypes();
    bool MayHold(int type) const
    {
        return !m_bTypesKnown || type < 0 || type >= 63 || (m_typesSeen & TypeBit(type));
    }
    std::uint64_t m_typesSeen = 0;
    bool m_bTypesKnown = false;

    CErrorBase m_DefaultErrors;
    CArgSetBase* m_pTempArgs = nullptr;
    CTokenTable m_tokens;
    // The end of the last token: the length of the working copy once separated.
    LONG m_nTextLength = 0;
    int m_bEmpty = 1;
    // Set by a compiler whose class answers IsAloneChar, IsDoubleChar, GetKeyWordPtr,
    // GetArgPtr and GetOperPtr as this class does: it may answer them without the calls.
    bool m_bPlainCharClasses = false;
    std::vector<char> m_hlp;
    CString m_strSource;
    // Names looked up by their text as it stands, without making a string of it.
    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // The operators found by name in the current compilation.
    std::unordered_map<std::string, COperBase*, NameHash, std::equal_to<>> m_operCache;

    // The names bound in the current compilation, each with the token it bound to: the
    // argument set and the operator set do not change while a script compiles, so a name met
    // again (a script names the same few variables and operators over and over) binds as it
    // did without asking them again. Open addressing; an entry counts only in the
    // compilation of its generation, so nothing is cleared between compilations. The texts
    // are copied (the working copy loses a name's first character when the token before it
    // is cut off).
    struct BoundName
    {
        // The first eight characters (the rest zero): most names are compared whole by it.
        std::uint64_t prefix = 0;
        std::uint32_t text = 0; // offset in m_boundText
        std::uint32_t hash = 0;
        std::uint32_t length = 0;
        std::uint32_t generation = 0;
        CToken token;
    };
    // The entry for the name: the one that holds it, or the empty one where it goes. The
    // name's text lies in the working copy, which has room for eight characters behind it.
    BoundName& FindBoundName(const char* text, std::uint32_t length, std::uint32_t hash,
                             std::uint64_t prefix);
    void KeepBoundName(BoundName& entry, const char* text, std::uint32_t length, std::uint32_t hash,
                       std::uint64_t prefix, const CToken& token);
    // Room behind the text of the working copy, so that eight characters may be read from
    // any character of it.
    void PadWorkingCopy();
    void StartBoundNames();
    // Binds the token just cut (its text `length` characters at `text`, in the working copy,
    // not ended by a null) as FindNames binds a keyword, an argument or an operator; a name
    // that neither set knows stays unbound for FindNames, which reports it in its order.
    void BindCutToken(CToken& token, const char* text, std::uint32_t length);
    // Cuts the token of the one operator character at `at` (not a point, not a quote) and
    // binds it: from what the compilation bound for that character before, or as
    // BindCutToken binds it.
    void AddCharToken(const char* text, int at);
    // Its way for a character not met before in the compilation.
    void AddCharTokenFirst(const char* text, int at);
    // The tokens bound for single characters in this compilation (valid where the entry's
    // generation is the compilation's).
    CToken m_charTokens[256];
    std::uint32_t m_charGenerations[256] = {};
    // The tokens the separator left unbound, in their order, for FindNames.
    std::vector<int> m_unboundTokens;
    // FindNames' reading of token `i`, whose text ends at `end`: binds it or records its
    // message (ok becomes 0); true when a member took the place of the token before it,
    // which is gone.
    bool FindName(int i, LONG end, bool plain, int& ok);
    // Set by StartBoundNames, taken by FindNames: the separator started this compilation's
    // names and bound the tokens it could.
    bool m_bNamesStarted = false;
    // The text of a name met for the first time, ended by a null for the lookups.
    std::string m_firstName;
    std::vector<BoundName> m_boundNames;
    std::vector<char> m_boundText;
    std::uint32_t m_boundGeneration = 0;
    int m_boundCount = 0;
    // The keywords of the table, in its order, bound once per compilation.
    CToken m_keywordTokens[12];
    // Their names, asked once per compilation.
    const char* m_keywordNames[12] = {};
    int m_keywordCount = 0;
    // The text of a constant's name, kept so that no string is made per constant.
    std::string m_constName;
};
