// Tests of the token table: every edit sequence gives what a plain array would.
#include "engine/transp/TokenTable.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Compares the token table with a std::vector that receives the same edits. The first test applies
// a long pseudo-random mix of edits; the second tries each removal from a small table with the gap
// placed beforehand. Tokens are told apart by their start number alone, which Token sets and
// Starts reads back in table order.
std::vector<LONG> Starts(const CTokenTable& table)
{
    std::vector<LONG> starts;
    for (int i = 0; i < table.GetSize(); ++i)
        starts.push_back(table.At(i).m_nStart);
    return starts;
}

CToken Token(LONG start)
{
    CToken token;
    token.m_nStart = start;
    return token;
}
} // namespace

TEST(TokenTableTest, EditsMatchAPlainArray)
{
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(7);
    CTokenTable table;
    std::vector<LONG> model;
    LONG next = 0;
    for (int step = 0; step < 20000; ++step)
    {
        const int size = static_cast<int>(model.size());
        const int action = static_cast<int>(random() % 4);
        // An empty table can only be added to; the other branches need a position, and a remainder
        // by a size of 0 is undefined.
        if (action == 0 || size == 0)
        {
            table.Add(Token(next));
            model.push_back(next++);
        }
        else if (action == 1)
        {
            // Taking the remainder by size + 1 lets the insertion also fall behind the last token.
            const int at = static_cast<int>(random() % static_cast<unsigned>(size + 1));
            table.Insert(at, Token(next));
            model.insert(model.begin() + at, next++);
        }
        else if (action == 2)
        {
            const int at = static_cast<int>(random() % static_cast<unsigned>(size));
            // Removes one to three tokens but stays inside the table: with size 10 and position 8
            // the count is 1 or 2.
            const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(std::min(3, size - at)));
            table.RemoveAt(at, count);
            model.erase(model.begin() + at, model.begin() + at + count);
        }
        else
        {
            const int at = static_cast<int>(random() % static_cast<unsigned>(size));
            table.At(at).m_nAttrib = 0x80;
            // Writes through the reference that At returns. The new number always differs from the
            // old one, 5 becoming -6 and -6 becoming 5, so a lost write shows up.
            table.At(at).m_nStart = -table.At(at).m_nStart - 1;
            model[static_cast<std::size_t>(at)] = -model[static_cast<std::size_t>(at)] - 1;
        }
        ASSERT_EQ(table.GetSize(), static_cast<int>(model.size()));
        // The size is checked after each step, the whole content only now and then, because that
        // costs a pass over the table.
        if (step % 97 == 0)
        {
            ASSERT_EQ(Starts(table), model);
        }
    }
    EXPECT_EQ(Starts(table), model);
    table.RemoveAll();
    EXPECT_EQ(table.GetSize(), 0);
}

TEST(TokenTableTest, RemovalsAroundTheGapMatchAPlainArray)
{
    // Every removal from a table of ten tokens, with the gap left at every place first by an
    // edit there: before, touching, straddling and behind the removed tokens.
    constexpr int kSize = 10;
    // Eleven gap places times the 55 valid pairs of position and count make 605 cases, each on a
    // fresh table.
    for (int gap = 0; gap <= kSize; ++gap)
    {
        for (int at = 0; at < kSize; ++at)
        {
            for (int count = 1; at + count <= kSize; ++count)
            {
                SCOPED_TRACE("gap " + std::to_string(gap) + " at " + std::to_string(at) + " count " +
                             std::to_string(count));
                CTokenTable table;
                std::vector<LONG> model;
                for (LONG i = 0; i < kSize; ++i)
                {
                    table.Add(Token(i));
                    model.push_back(i);
                }
                // Inserting a token and removing it again leaves the ten tokens unchanged but
                // moves the place of the last edit to the wanted position.
                table.Insert(gap, Token(100));
                table.RemoveAt(gap, 1);
                table.RemoveAt(at, count);
                model.erase(model.begin() + at, model.begin() + at + count);
                ASSERT_EQ(Starts(table), model);
                // The table goes on editing correctly from where the removal left the gap.
                table.Insert(at, Token(200));
                model.insert(model.begin() + at, 200);
                table.Add(Token(300));
                model.push_back(300);
                ASSERT_EQ(Starts(table), model);
            }
        }
    }
}
