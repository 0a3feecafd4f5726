// CTokenTable: a gap buffer of tokens.
#include "engine/transp/TokenTable.h"

#include "engine/evalcore/MathObject.h"

#include <algorithm>

void CToken::Bind(CMathObject* object)
{
    m_pObj = object;
    m_nType = object ? object->GetType() : -1;
}

void CTokenTable::MoveGap(int index)
{
    if (index < m_gapStart)
    {
        // The tokens from index to the gap move behind it.
        const int moved = m_gapStart - index;
        std::copy_backward(m_buffer.begin() + index, m_buffer.begin() + m_gapStart,
                           m_buffer.begin() + m_gapEnd);
        m_gapStart -= moved;
        m_gapEnd -= moved;
    }
    else if (index > m_gapStart)
    {
        const int moved = index - m_gapStart;
        std::copy(m_buffer.begin() + m_gapEnd, m_buffer.begin() + m_gapEnd + moved,
                  m_buffer.begin() + m_gapStart);
        m_gapStart += moved;
        m_gapEnd += moved;
    }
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

void CTokenTable::RemoveAt(int index, int count)
{
    if (count <= 0)
        return;
    MoveGap(index);
    m_gapEnd += count;
}

void CTokenTable::RemoveAll()
{
    m_buffer.clear();
    m_gapStart = 0;
    m_gapEnd = 0;
}
