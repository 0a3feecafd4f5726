// Password slots: the salted form with its fixed hash costs (golden digest), the older clear
// form, the locked form, the check rule for each, the rewrite of a clear slot, and the
// installation's initial passwords as a registry setting.
#include "korvo/util/PasswordSlot.h"

#include "korvo/util/RegistrySettings.h"

#include "tests/support/FreshInstallation.h"
#include "tests/support/LogCapture.h"

#include "platform/base/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Fixed, so that the digest can be compared with known bytes. The 15 bytes and the marker fill the
// first half of a slot.
const BYTE kSalt[PasswordSlot::kSaltSize] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                             0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E};

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function with a
// result.
PasswordSlot Clear(const char* text)
{
    PasswordSlot slot;
    EXPECT_TRUE(MakeClearPasswordSlot(text, slot));
    return slot;
}

// Writes any type and bytes straight to the registry, since SaveInitialPasswords refuses the forms
// that the damage tests need.
void SetRawInitialPasswords(DWORD type, const std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, CRegistrySettings::kKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueEx(key, kInitialPasswordsValue, 0, type, data.data(), static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
}
} // namespace

TEST(PasswordSlotTest, TheSaltedFormIsMarkerSaltAndTheArgon2idDigestAtTheFixedCosts)
{
    PasswordSlot slot;
    ASSERT_TRUE(MakePasswordSlot("Heslo-7 \xC5\xBE", kSalt, slot));
    // The digest every program that reads the settings file must reproduce: Argon2id 1.3,
    // 2 passes, 64 MiB, salt = the 15 salt bytes and a zero byte, 16 bytes of output.
    const BYTE expected[PasswordSlot::kSize] = {
        0x01, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
        0xB7, 0x43, 0xE6, 0x9A, 0xAF, 0xFC, 0x84, 0xAB, 0x01, 0xC1, 0xAA, 0xBF, 0xF6, 0xC8, 0xCD, 0xC9};
    // The layout is 1 marker byte, 15 salt bytes and 16 digest bytes, 32 in all. Comparing vectors
    // prints the bytes when they differ.
    EXPECT_EQ(std::vector<BYTE>(slot.bytes, slot.bytes + 32), std::vector<BYTE>(expected, expected + 32));
    EXPECT_TRUE(slot.IsSalted());
    EXPECT_FALSE(slot.IsClear());
    EXPECT_FALSE(slot.IsLocked());

    // A random salt differs from slot to slot; the password still checks.
    PasswordSlot a;
    PasswordSlot b;
    // Without a salt argument the function draws one, so equal passwords cannot be recognised by
    // comparing slots.
    ASSERT_TRUE(MakePasswordSlot("same", a));
    ASSERT_TRUE(MakePasswordSlot("same", b));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(CheckPasswordSlot(a, "same"));
    EXPECT_TRUE(CheckPasswordSlot(b, "same"));
}

TEST(PasswordSlotTest, TheCheckRuleForEachForm)
{
    PasswordSlot salted;
    ASSERT_TRUE(MakePasswordSlot("Heslo-7 \xC5\xBE", kSalt, salted));
    PasswordSlot saltedEmpty;
    // An empty password is still a password: its slot admits the empty text, whereas a locked slot
    // admits nothing.
    ASSERT_TRUE(MakePasswordSlot("", kSalt, saltedEmpty));
    PasswordSlot unterminated;
    // No zero byte and no marker, so it is neither a clear text nor a salted slot. It has to count
    // as locked.
    std::memset(unterminated.bytes, 'a', sizeof unterminated.bytes);

    struct Case
    {
        const char* name;
        PasswordSlot slot;
        const char* typed;
        BOOL admitted;
    };
    // The clear form must compare the whole typed text. A comparison that stopped at 31 bytes
    // would admit the 32-byte text, which differs from the stored one only by its extra last byte.
    const Case cases[] = {
        {"salted, right text", salted, "Heslo-7 \xC5\xBE", TRUE},
        {"salted, other case", salted, "heslo-7 \xC5\xBE", FALSE},
        {"salted, prefix", salted, "Heslo-7 ", FALSE},
        {"salted, longer", salted, "Heslo-7 \xC5\xBE ", FALSE},
        {"salted empty password", saltedEmpty, "", TRUE},
        {"salted empty password, text typed", saltedEmpty, "x", FALSE},
        {"clear, right text", Clear("operator"), "operator", TRUE},
        {"clear, other text", Clear("operator"), "operato", FALSE},
        {"clear, 31 bytes", Clear("0123456789012345678901234567890"), "0123456789012345678901234567890",
         TRUE},
        {"clear, typed past 31 bytes", Clear("0123456789012345678901234567890"),
         "01234567890123456789012345678901", FALSE},
        {"clear empty password", Clear(""), "", TRUE},
        {"locked", PasswordSlot(), "", FALSE},
        {"locked, bytes of the lock typed", PasswordSlot(), "\xFF\xFF\xFF", FALSE},
        {"no terminator", unterminated, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckPasswordSlot(c.slot, c.typed), c.admitted);
    }
    // A null text is refused and not treated as an empty password.
    EXPECT_FALSE(CheckPasswordSlot(salted, nullptr));
    EXPECT_TRUE(unterminated.IsLocked());
}

TEST(PasswordSlotTest, AClearSlotIsRewrittenSaltedAndStillAdmitsItsPassword)
{
    PasswordSlot slot = Clear("shift-B");
    ASSERT_TRUE(slot.IsClear());
    ASSERT_TRUE(SaltClearPasswordSlot(slot));
    EXPECT_TRUE(slot.IsSalted());
    // Searches all 32 bytes for the 7 letters, so no part of the old text may remain, not even
    // after the new form's own data.
    EXPECT_EQ(::memmem(slot.bytes, sizeof slot.bytes, "shift-B", 7), nullptr);
    EXPECT_TRUE(CheckPasswordSlot(slot, "shift-B"));
    EXPECT_FALSE(CheckPasswordSlot(slot, "shift-b"));

    // Salted and locked slots stay as they are.
    const PasswordSlot salted = slot;
    // The call reports success but must not touch the slot. Salting again would hash the stored
    // bytes instead of the password and shut the user out.
    ASSERT_TRUE(SaltClearPasswordSlot(slot));
    EXPECT_TRUE(slot == salted);
    PasswordSlot locked;
    ASSERT_TRUE(SaltClearPasswordSlot(locked));
    // A locked slot must not turn into one that admits some text.
    EXPECT_TRUE(locked == PasswordSlot());
}

TEST(PasswordSlotTest, TheClearFormHoldsAtMost31BytesWithoutZeros)
{
    PasswordSlot slot;
    // These are 32 bytes, which would leave no room for the terminator that marks the clear form.
    EXPECT_FALSE(MakeClearPasswordSlot("01234567890123456789012345678901", slot));
    // The length is given because a plain literal would end at the zero byte. Stored as text, the
    // slot would admit "a" alone.
    EXPECT_FALSE(MakeClearPasswordSlot(std::string_view("a\0b", 3), slot));
    // Refused texts leave the slot in its default, locked state.
    EXPECT_TRUE(slot == PasswordSlot());
}

TEST(PasswordSlotTest, InitialPasswordsAreASettingInSlotForm)
{
    korvo::test::StartFromFreshInstallation();
    PasswordSlot slots[kPasswordSlotCount];
    ASSERT_TRUE(MakePasswordSlot("developer", kSalt, slots[0]));
    // The last level, so that the first and the last slot both make the round trip while those
    // between stay locked.
    ASSERT_TRUE(MakePasswordSlot("observer", slots[18]));
    ASSERT_EQ(SaveInitialPasswords(slots), ERROR_SUCCESS);

    // Stored as it is: 19 slots of 32 bytes, REG_BINARY.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, CRegistrySettings::kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // One byte more than needed, so a value that is too long by one is reported by its size
    // instead of failing the query.
    BYTE data[19 * 32 + 1];
    DWORD size = sizeof data;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueEx(key, "InitialPasswords", nullptr, &type, data, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(size, 19u * 32u);
    EXPECT_EQ(std::memcmp(data, slots[0].bytes, 32), 0);
    // Byte 32 starts the slot of level 1, which was left locked, and a locked slot begins with
    // 0xFF.
    EXPECT_EQ(data[32], 0xFF);

    PasswordSlot read[kPasswordSlotCount];
    LoadInitialPasswords(read);
    for (int i = 0; i < kPasswordSlotCount; ++i)
        EXPECT_TRUE(read[i] == slots[i]) << "level " << i;
    EXPECT_TRUE(CheckPasswordSlot(read[18], "observer"));

    // A clear slot is never written as a setting.
    slots[5] = Clear("plain");
    // One clear slot is enough to refuse the whole set, so readable passwords do not get into the
    // registry by this way.
    EXPECT_EQ(SaveInitialPasswords(slots), ERROR_INVALID_DATA);
}

TEST(PasswordSlotTest, AMissingOrDamagedSettingLocksWithALogLine)
{
    PasswordSlot good;
    ASSERT_TRUE(MakePasswordSlot("developer", kSalt, good));
    // All 0xFF means every level is locked. Level 0 then gets a good slot, which shows whether the
    // rest of the setting was used.
    std::vector<BYTE> whole(19 * 32, 0xFF);
    std::memcpy(whole.data(), good.bytes, 32);

    struct Case
    {
        const char* name;
        bool present;
        DWORD type;
        std::vector<BYTE> data;
        const char* logged;
    };
    std::vector<BYTE> clearInside = whole;
    // Puts a clear slot at offset 64, level 2, in a setting whose size and type are right.
    std::memcpy(clearInside.data() + 2 * 32, Clear("plain").bytes, 32);
    const Case cases[] = {
        {"missing", false, REG_BINARY, {}, "missing or damaged"},
        {"too short", true, REG_BINARY, std::vector<BYTE>(whole.begin(), whole.end() - 1),
         "missing or damaged"},
        {"too long", true, REG_BINARY,
         [&] {
             auto d = whole;
             d.push_back(0);
             return d;
         }(),
         "missing or damaged"},
        {"wrong type", true, REG_SZ, whole, "missing or damaged"},
        {"a clear slot", true, REG_BINARY, clearInside, "access level 2 is not in the salted form"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the value that the case before may have written; the "missing" case depends on
        // it.
        korvo::test::StartFromFreshInstallation();
        if (c.present)
            SetRawInitialPasswords(c.type, c.data);
        // Started just before the load, so that the captured lines come from the load.
        korvo::test::LogCapture log;
        PasswordSlot slots[kPasswordSlotCount];
        LoadInitialPasswords(slots);
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        for (int i = 1; i < kPasswordSlotCount; ++i)
            EXPECT_TRUE(slots[i].IsLocked()) << "level " << i;
        // A wrong type or size discards the whole setting, level 0 included. With the size and
        // type right, the clear slot locks only its own level and level 0 survives.
        EXPECT_EQ(slots[0] == good, c.present && c.type == REG_BINARY && c.data.size() == whole.size());
        // The log may name the level but must not contain the password.
        EXPECT_EQ(log.Text().find("developer"), std::string::npos);
    }
}

TEST(PasswordSlotTest, TheSetUpToolsPasswordsBecomeSlotsLevelZeroFirst)
{
    PasswordSlot slots[kPasswordSlotCount];
    CString error;
    ASSERT_TRUE(MakeInitialPasswordSlots({"developer", "", "shift \xC5\xBE"}, slots, error));
    EXPECT_TRUE(slots[0].IsSalted());
    EXPECT_TRUE(CheckPasswordSlot(slots[0], "developer"));
    EXPECT_TRUE(slots[1].IsLocked()); // an empty line locks its level
    EXPECT_TRUE(CheckPasswordSlot(slots[2], "shift \xC5\xBE"));
    // Levels beyond the given list are locked, so a short list opens nothing by accident.
    for (int level = 3; level < kPasswordSlotCount; ++level)
        EXPECT_TRUE(slots[level] == PasswordSlot()) << level;
    EXPECT_EQ(SaveInitialPasswords(slots), ERROR_SUCCESS);

    struct Case
    {
        const char* name;
        std::vector<std::string> passwords;
        const char* reason;
    };
    // There are 19 levels, so 20 entries are one too many. "\xC3" starts a two-byte UTF-8
    // character and lacks the second byte. The zero byte needs the explicit length 3, or the
    // string would be just "a".
    const Case cases[] = {
        {"twenty levels", std::vector<std::string>(20, "x"), "levels 0 to 18 only"},
        {"not UTF-8", {"ok", "\xC3"}, "level 1 is not UTF-8"},
        {"a zero byte", {std::string("a\0b", 3)}, "level 0 is not UTF-8"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CString reason;
        EXPECT_FALSE(MakeInitialPasswordSlots(c.passwords, slots, reason));
        // The reason names the level counted from 0, which lets the user find the line to correct.
        EXPECT_NE(reason.Find(c.reason), -1) << reason.Str();
    }
}
