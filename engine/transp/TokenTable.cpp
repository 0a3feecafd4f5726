// CTokenTable: a gap buffer of tokens.
#include "engine/transp/TokenTable.h"

#include "engine/evalcore/MathObject.h"
#include "engine/transp/CompObject.h"

#include <algorithm>

namespace
{
constexpr int kShortMove = 32;
} // namespace

void CToken::Bind(CMathObject* object)
{
    m_pObj = object;
    m_nType = -1;
    m_nKind = 0;
    if (!object)
        return;
    m_nType = object->GetType();
    if (object->IsArg())
        m_nKind |= kArg;
    if (object->IsOper())
        m_nKind |= kOper;
    // Only the parser's own objects are compiled statements or results of nothing: ask
    // them, and only them.
    if (m_nType == tokSemicol || m_nType == tokNoResult)
    {
        if (auto* token = dynamic_cast<CCompObject*>(object))
        {
            if (token->IsCompAcn())
                m_nKind |= kCompAcn;
            if (token->IsNoResult())
                m_nKind |= kNoResult;
        }
    }
}

void CTokenTable::MoveGap(int index)
{
    // The parser edits near its last edit: the gap moves by a token or two most of the time,
    // copied one by one; longer moves go through the library.
    CToken* buffer = m_buffer.data();
    if (index < m_gapStart)
    {
        // The tokens from index to the gap move behind it.
        const int moved = m_gapStart - index;
        if (moved <= kShortMove)
        {
            for (int i = m_gapStart - 1, to = m_gapEnd - 1; i >= index; --i, --to)
                buffer[to] = buffer[i];
        }
        else
        {
            std::copy_backward(buffer + index, buffer + m_gapStart, buffer + m_gapEnd);
        }
        m_gapStart -= moved;
        m_gapEnd -= moved;
    }
    else if (index > m_gapStart)
    {
        const int moved = index - m_gapStart;
        if (moved <= kShortMove)
        {
            for (int i = m_gapEnd, to = m_gapStart; i < m_gapEnd + moved; ++i, ++to)
                buffer[to] = buffer[i];
        }
        else
        {
            std::copy(buffer + m_gapEnd, buffer + m_gapEnd + moved, buffer + m_gapStart);
        }
        m_gapStart += moved;
        m_gapEnd += moved;
    }
}

void CTokenTable::Reserve(int count)
{
    const int size = GetSize();
    if (count - size <= m_gapEnd - m_gapStart)
        return;
    // With the gap at the end nothing lies behind it.
    MoveGap(size);
    m_buffer.resize(static_cast<std::size_t>(count));
    m_gapEnd = count;
}

void CTokenTable::Insert(int index, const CToken& token)
{
    MoveGap(index);
    if (m_gapStart == m_gapEnd)
    {
        const int size = static_cast<int>(m_buffer.size());
        const int grown = std::max(64, size * 2);
        std::vector<CToken> buffer(static_cast<std::size_t>(grown));
        std::copy(m_buffer.begin(), m_buffer.begin() + m_gapStart, buffer.begin());
        const int tail = size - m_gapEnd;
        std::copy(m_buffer.begin() + m_gapEnd, m_buffer.end(), buffer.end() - tail);
        m_buffer.swap(buffer);
        m_gapEnd = grown - tail;
    }
    m_buffer[static_cast<std::size_t>(m_gapStart++)] = token;
}

void CTokenTable::RemoveAll()
{
    // The room stays for the next script.
    m_gapStart = 0;
    m_gapEnd = static_cast<int>(m_buffer.size());
}
