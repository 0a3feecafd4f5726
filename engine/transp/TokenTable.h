// CTokenTable: the compiler's table of tokens, each with its bound object, the offset of its
// first character in the script text and the parser's attribute byte. The parser reduces
// statements from left to right, deleting the tokens it consumes, so the table keeps a gap
// where the last edit happened: deleting and inserting there cost nothing, and a long script
// compiles in time linear in its length.
#pragma once

#include "platform/base/Types.h"

#include <vector>

class CMathObject;

struct CToken
{
    // What the parser asks of a token's object, asked once when the object is bound.
    enum Kind : BYTE
    {
        kArg = 1,      // IsArg
        kOper = 2,     // IsOper
        kCompAcn = 4,  // a compiled statement (CCompObject::IsCompAcn)
        kNoResult = 8, // the value of a call that returns nothing (CCompObject::IsNoResult)
    };

    // An attribute bit of a token the parser deletes later than its reading of the text
    // assumes (a statement's semicolon, deleted once the statement is compiled): a message
    // reads a token's text up to the next token that is not so marked, as if it were gone.
    static constexpr BYTE kAttribDeletedLater = 0x01;

    // Binds the object and keeps its kind, so that the parser's many scans for a kind of
    // token read it without asking the object.
    void Bind(CMathObject* object);

    CMathObject* m_pObj = nullptr;
    // GetType of the object; -1 for an unbound token.
    int m_nType = -1;
    LONG m_nStart = 0;
    BYTE m_nAttrib = 0;
    BYTE m_nKind = 0;
};

class CTokenTable
{
public:
    int GetSize() const { return static_cast<int>(m_buffer.size()) - (m_gapEnd - m_gapStart); }
    // The index must lie within the table.
    CToken& At(int index)
    {
        return m_buffer[static_cast<std::size_t>(index < m_gapStart ? index
                                                                    : index + (m_gapEnd - m_gapStart))];
    }
    const CToken& At(int index) const
    {
        return m_buffer[static_cast<std::size_t>(index < m_gapStart ? index
                                                                    : index + (m_gapEnd - m_gapStart))];
    }

    void Add(const CToken& token)
    {
        // The separator appends token after token: the gap is at the end then.
        if (m_gapStart < m_gapEnd && m_gapEnd == static_cast<int>(m_buffer.size()))
            m_buffer[static_cast<std::size_t>(m_gapStart++)] = token;
        else
            Insert(GetSize(), token);
    }
    // Appends an unbound token that starts at `start`. Its fields are written in place: a
    // token made on the stack and copied is read back wider than it was written, which
    // stalls the processor for every token of a script.
    void AddStart(LONG start)
    {
        if (m_gapStart < m_gapEnd && m_gapEnd == static_cast<int>(m_buffer.size()))
        {
            CToken& token = m_buffer[static_cast<std::size_t>(m_gapStart++)];
            token.m_pObj = nullptr;
            token.m_nType = -1;
            token.m_nStart = start;
            token.m_nAttrib = 0;
            token.m_nKind = 0;
            return;
        }
        CToken token;
        token.m_nStart = start;
        Insert(GetSize(), token);
    }
    // The last token (the table must not be empty).
    CToken& Last() { return At(GetSize() - 1); }
    // Appends a copy of a bound token that starts at `start`.
    void AddBound(const CToken& bound, LONG start)
    {
        if (m_gapStart < m_gapEnd && m_gapEnd == static_cast<int>(m_buffer.size()))
        {
            CToken& token = m_buffer[static_cast<std::size_t>(m_gapStart++)];
            token.m_pObj = bound.m_pObj;
            token.m_nType = bound.m_nType;
            token.m_nStart = start;
            token.m_nAttrib = bound.m_nAttrib;
            token.m_nKind = bound.m_nKind;
            return;
        }
        CToken token = bound;
        token.m_nStart = start;
        Insert(GetSize(), token);
    }
    // Calls `visit` for every token in order.
    template <class Visit> void ForEach(Visit visit) const
    {
        const CToken* buffer = m_buffer.data();
        for (int i = 0; i < m_gapStart; ++i)
            visit(buffer[i]);
        for (int i = m_gapEnd; i < static_cast<int>(m_buffer.size()); ++i)
            visit(buffer[i]);
    }
    // Inserts before `index` (GetSize() appends).
    void Insert(int index, const CToken& token);
    // Removes `count` tokens from `index` on; later tokens move down.
    void RemoveAll();
    void RemoveAt(int index, int count)
    {
        if (count <= 0)
            return;
        const int end = index + count;
        // Tokens that touch the gap join it without being copied; otherwise only the tokens
        // between the removed ones and the gap move.
        if (end < m_gapStart)
            MoveGap(end);
        else if (index > m_gapStart)
            MoveGap(index);
        m_gapEnd += end - m_gapStart;
        m_gapStart = index;
    }
    // Room for `count` tokens without growing (kept across RemoveAll).
    void Reserve(int count);

    // The first (last) index from `first` to `last` whose token's type is one of the two
    // (pass the same type twice for one); -1 when there is none. The range must lie within
    // the table.
    int FindType(int type1, int type2, int first, int last) const
    {
        // The tokens before the gap, then those behind it, without the gap arithmetic per
        // token.
        const int gap = m_gapEnd - m_gapStart;
        const CToken* buffer = m_buffer.data();
        int i = first;
        for (; i <= last && i < m_gapStart; ++i)
        {
            const int type = buffer[i].m_nType;
            if (type == type1 || type == type2)
                return i;
        }
        for (; i <= last; ++i)
        {
            const int type = buffer[i + gap].m_nType;
            if (type == type1 || type == type2)
                return i;
        }
        return -1;
    }
    // FindType for one type, noting on the way the last index of the type `noted` before
    // the one found (-1 when there is none).
    int FindTypeNoting(int type, int noted, int first, int last, int& lastNoted) const
    {
        const int gap = m_gapEnd - m_gapStart;
        const CToken* buffer = m_buffer.data();
        lastNoted = -1;
        int i = first;
        for (; i <= last && i < m_gapStart; ++i)
        {
            const int found = buffer[i].m_nType;
            if (found == type)
                return i;
            if (found == noted)
                lastNoted = i;
        }
        for (; i <= last; ++i)
        {
            const int found = buffer[i + gap].m_nType;
            if (found == type)
                return i;
            if (found == noted)
                lastNoted = i;
        }
        return -1;
    }
    int FindTypeReverse(int type, int first, int last) const
    {
        const int gap = m_gapEnd - m_gapStart;
        const CToken* buffer = m_buffer.data();
        int i = last;
        for (; i >= first && i >= m_gapStart; --i)
        {
            if (buffer[i + gap].m_nType == type)
                return i;
        }
        for (; i >= first; --i)
        {
            if (buffer[i].m_nType == type)
                return i;
        }
        return -1;
    }

private:
    void MoveGap(int index);

    std::vector<CToken> m_buffer;
    int m_gapStart = 0;
    int m_gapEnd = 0;
};
