// The one form of the program's seams: the default answers until something is installed, an
// install hands back what it replaced, a scope puts back what was there, and an owner that goes
// takes out only its own installation.
#include "platform/base/Seam.h"

#include <gtest/gtest.h>

namespace
{
class Greeting
{
public:
    virtual ~Greeting() = default;
    virtual int Word() const { return 0; }
};

class NumberedGreeting : public Greeting
{
public:
    explicit NumberedGreeting(int word) : m_word(word) {}
    int Word() const override { return m_word; }

private:
    int m_word;
};

class Farewell
{
public:
    virtual ~Farewell() = default;
};

Greeting g_defaultGreeting;
} // namespace

template <> CSeam<Greeting>::Slot CSeam<Greeting>::s_slot{&g_defaultGreeting};
template <> CSeam<Farewell>::Slot CSeam<Farewell>::s_slot{};

TEST(SeamTest, TheDefaultAnswersUntilSomethingIsInstalled)
{
    EXPECT_EQ(CSeam<Greeting>::Get(), &g_defaultGreeting);
    EXPECT_EQ(CSeam<Farewell>::Get(), nullptr);
    NumberedGreeting seven(7);
    {
        CSeam<Greeting>::CScoped installed(&seven);
        EXPECT_EQ(CSeam<Greeting>::Get()->Word(), 7);
    }
    EXPECT_EQ(CSeam<Greeting>::Get(), &g_defaultGreeting);
}

TEST(SeamTest, ScopesNestAndPutBackWhatWasThere)
{
    NumberedGreeting outer(1);
    NumberedGreeting inner(2);
    CSeam<Greeting>::CScoped first(&outer);
    {
        CSeam<Greeting>::CScoped second(&inner);
        EXPECT_EQ(CSeam<Greeting>::Get(), &inner);
        // A null install inside a scope is the default until the scope ends.
        CSeam<Greeting>::CScoped none(nullptr);
        EXPECT_EQ(CSeam<Greeting>::Get(), &g_defaultGreeting);
    }
    EXPECT_EQ(CSeam<Greeting>::Get(), &outer);
}

TEST(SeamTest, RemoveTakesOutOnlyTheOwnersInstallation)
{
    NumberedGreeting owner(1);
    NumberedGreeting other(2);
    CSeam<Greeting>::CScoped installed(&owner);
    {
        CSeam<Greeting>::CScoped replaced(&other);
        CSeam<Greeting>::Remove(&owner);
        EXPECT_EQ(CSeam<Greeting>::Get(), &other);
    }
    CSeam<Greeting>::Remove(&owner);
    EXPECT_EQ(CSeam<Greeting>::Get(), &g_defaultGreeting);
}
