// Password slots. The hash is Argon2id (libsodium's crypto_pwhash, version 1.3) over the
// password's bytes with a 16-byte salt made of the slot's 15 salt bytes and a zero byte; the
// digest is 16 bytes. Passwords pass through local buffers that are wiped after use.
#include "korvo/util/PasswordSlot.h"

#include "korvo/util/ProgramLog.h"
#include "korvo/util/RegistrySettings.h"

#include "platform/base/Registry.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace
{
// Marker and salt come first: 1 + 15 = 16, and the 16 digest bytes then fill the slot to its 32.
constexpr int kDigestOffset = 1 + PasswordSlot::kSaltSize;
// One byte of the slot is kept for the terminating zero.
constexpr int kMaxClearLength = PasswordSlot::kSize - 1;

bool SodiumReady()
{
    // sodium_init answers 1 when it has run before, so only a negative result is a failure. The
    // static keeps the first answer for the life of the process: a failure is not tried again.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void Log(const CString& text)
{
    // Without a program log the line is dropped.
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

// The digest of the password with the slot's salt bytes; false when it cannot be made.
bool HashPassword(std::string_view password, const BYTE* salt15, BYTE digest[PasswordSlot::kDigestSize])
{
    if (!SodiumReady())
        return false;
    // Cleared first, because the copy below fills only 15 of the 16 bytes and the last must be
    // zero for digests to be repeatable.
    unsigned char salt[crypto_pwhash_SALTBYTES] = {};
    static_assert(crypto_pwhash_SALTBYTES == PasswordSlot::kSaltSize + 1);
    std::memcpy(salt, salt15, PasswordSlot::kSaltSize);
    return crypto_pwhash(digest, PasswordSlot::kDigestSize, password.data(), password.size(), salt,
                         kPasswordHashOpsLimit, kPasswordHashMemLimit, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// Stricter than IsLocked: all 32 bytes must be 0xFF. A slot of other bytes without a terminator is
// locked for IsLocked but not in this form, so loading reports it and saving refuses it.
bool LockedForm(const PasswordSlot& slot)
{
    return std::all_of(std::begin(slot.bytes), std::end(slot.bytes),
                       [](BYTE b) { return b == PasswordSlot::kLockedByte; });
}
} // namespace

PasswordSlot::PasswordSlot()
{
    std::memset(bytes, kLockedByte, sizeof bytes);
}

bool PasswordSlot::IsClear() const
{
    // The marker is tested first, because the salt or digest of a salted slot may contain a zero
    // byte by chance.
    return !IsSalted() && std::memchr(bytes, 0, sizeof bytes) != nullptr;
}

bool PasswordSlot::operator==(const PasswordSlot& other) const
{
    // Compares the stored bytes, not the passwords: two salted slots of the same password differ
    // when their salts do.
    return std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
}

BOOL MakePasswordSlot(std::string_view password, PasswordSlot& slot)
{
    if (!SodiumReady())
        return FALSE;
    BYTE salt[PasswordSlot::kSaltSize];
    randombytes_buf(salt, sizeof salt);
    return MakePasswordSlot(password, salt, slot);
}

BOOL MakePasswordSlot(std::string_view password, const BYTE salt[PasswordSlot::kSaltSize], PasswordSlot& slot)
{
    // The digest is made in a local buffer, so a failure returns before any byte of the slot has
    // changed.
    BYTE digest[PasswordSlot::kDigestSize];
    if (!HashPassword(password, salt, digest))
        return FALSE;
    slot.bytes[0] = PasswordSlot::kSaltedMarker;
    std::memcpy(slot.bytes + 1, salt, PasswordSlot::kSaltSize);
    std::memcpy(slot.bytes + kDigestOffset, digest, sizeof digest);
    return TRUE;
}

BOOL MakeClearPasswordSlot(std::string_view password, PasswordSlot& slot)
{
    // A zero byte inside the password would end the text early when the slot is read back, so it
    // is refused like a password that is too long.
    if (password.size() > static_cast<std::size_t>(kMaxClearLength) || password.find('\0') != password.npos)
        return FALSE;
    // Clearing the whole slot supplies the terminator and removes what a longer earlier content
    // would leave behind it.
    std::memset(slot.bytes, 0, sizeof slot.bytes);
    std::memcpy(slot.bytes, password.data(), password.size());
    return TRUE;
}

BOOL CheckPasswordSlot(const PasswordSlot& slot, const char* typed)
{
    const std::string_view text(typed ? typed : "");
    if (slot.IsSalted())
    {
        BYTE digest[PasswordSlot::kDigestSize];
        // The salt starts at byte 1, after the marker.
        if (!HashPassword(text, slot.bytes + 1, digest))
            return FALSE;
        return sodium_memcmp(digest, slot.bytes + kDigestOffset, sizeof digest) == 0 ? TRUE : FALSE;
    }
    // The length limit also protects the copy into `given`: at most 31 bytes go into the 32-byte
    // buffer.
    if (!slot.IsClear() || text.size() > static_cast<std::size_t>(kMaxClearLength))
        return FALSE;
    // Both texts zero-padded to the slot's size, so the comparison runs over the same bytes
    // whatever their lengths.
    BYTE stored[PasswordSlot::kSize] = {};
    BYTE given[PasswordSlot::kSize] = {};
    // IsClear has made sure of a terminator within the slot, so strlen ends inside it. Copying
    // only the text keeps stray bytes after the terminator out of the comparison.
    const std::size_t storedLength = std::strlen(reinterpret_cast<const char*>(slot.bytes));
    std::memcpy(stored, slot.bytes, storedLength);
    std::memcpy(given, text.data(), text.size());
    const bool same = SodiumReady() && sodium_memcmp(stored, given, sizeof stored) == 0;
    // sodium_memzero is used because a plain memset of a buffer that is not read again may be
    // optimised away.
    sodium_memzero(stored, sizeof stored);
    sodium_memzero(given, sizeof given);
    return same ? TRUE : FALSE;
}

BOOL SaltClearPasswordSlot(PasswordSlot& slot)
{
    // Nothing to convert counts as success, so the call can be repeated on any slot.
    if (!slot.IsClear())
        return TRUE;
    char text[PasswordSlot::kSize] = {};
    std::memcpy(text, slot.bytes, sizeof text);
    // Built in a separate slot, so the clear password is given up only once its salted form
    // exists.
    PasswordSlot salted;
    const BOOL made = MakePasswordSlot(std::string_view(text), salted);
    sodium_memzero(text, sizeof text);
    if (!made)
        return FALSE;
    sodium_memzero(slot.bytes, sizeof slot.bytes);
    slot = salted;
    return TRUE;
}

BOOL MakeInitialPasswordSlots(const std::vector<std::string>& passwords,
                              PasswordSlot slots[kPasswordSlotCount], CString& error)
{
    // Locking everything first is what locks the levels with an empty password and those after the
    // last one. After a later failure the levels already hashed keep their new slots, so the slots
    // are complete only on TRUE.
    for (int i = 0; i < kPasswordSlotCount; ++i)
        slots[i] = PasswordSlot();
    if (passwords.size() > static_cast<std::size_t>(kPasswordSlotCount))
    {
        error = FormatString("%d passwords given: there are levels 0 to %d only.",
                             static_cast<int>(passwords.size()), kPasswordSlotCount - 1);
        return FALSE;
    }
    for (std::size_t level = 0; level < passwords.size(); ++level)
    {
        const std::string& password = passwords[level];
        // CheckPasswordSlot takes the typed text as a zero-terminated string, so a password with a
        // zero byte inside could never be matched.
        if (password.find('\0') != std::string::npos || !IsValidUtf8(password))
        {
            error = FormatString("The password of level %d is not UTF-8 text.", static_cast<int>(level));
            return FALSE;
        }
        if (!password.empty() && !MakePasswordSlot(password, slots[level]))
        {
            error = "The password hash could not be made (out of memory?).";
            return FALSE;
        }
    }
    return TRUE;
}

void LoadInitialPasswords(PasswordSlot slots[kPasswordSlotCount])
{
    for (int i = 0; i < kPasswordSlotCount; ++i)
        slots[i] = PasswordSlot();

    BYTE data[kPasswordSlotCount * PasswordSlot::kSize];
    DWORD size = sizeof data;
    DWORD type = 0;
    // Stands when the key cannot be opened, so that case takes the same path as a missing value.
    LONG result = ERROR_FILE_NOT_FOUND;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, CRegistrySettings::kKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS)
    {
        result = RegQueryValueEx(key, kInitialPasswordsValue, nullptr, &type, data, &size);
        RegCloseKey(key);
    }
    // The size must be exactly 19 * 32 = 608 bytes: a shorter value would leave the end of `data`
    // unset.
    if (result != ERROR_SUCCESS || type != REG_BINARY || size != sizeof data)
    {
        Log(FormatString("The initial passwords (value %s of HKEY_LOCAL_MACHINE\\%s) are missing or damaged: "
                         "every access level is locked until its password is set.",
                         kInitialPasswordsValue, CRegistrySettings::kKey));
        return;
    }
    for (int i = 0; i < kPasswordSlotCount; ++i)
    {
        // Each slot is judged by itself, so one in a wrong form locks its own level and leaves the
        // others usable. The clear form is refused here although CheckPasswordSlot accepts it.
        PasswordSlot slot;
        std::memcpy(slot.bytes, data + i * PasswordSlot::kSize, PasswordSlot::kSize);
        if (slot.IsSalted() || LockedForm(slot))
            slots[i] = slot;
        else
            Log(FormatString(
                "The initial password of access level %d is not in the salted form: the level is "
                "locked until its password is set.",
                i));
    }
    sodium_memzero(data, sizeof data);
}

LONG SaveInitialPasswords(const PasswordSlot slots[kPasswordSlotCount])
{
    BYTE data[kPasswordSlotCount * PasswordSlot::kSize];
    // Every slot is checked before the registry is opened, so a refused slot leaves the stored
    // setting untouched.
    for (int i = 0; i < kPasswordSlotCount; ++i)
    {
        if (!slots[i].IsSalted() && !LockedForm(slots[i]))
            return ERROR_INVALID_DATA;
        std::memcpy(data + i * PasswordSlot::kSize, slots[i].bytes, PasswordSlot::kSize);
    }
    HKEY key = nullptr;
    LONG result = RegCreateKeyEx(HKEY_LOCAL_MACHINE, CRegistrySettings::kKey, 0, nullptr, 0, KEY_SET_VALUE,
                                 nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    // All levels go into one value, so they are replaced together.
    result = RegSetValueEx(key, kInitialPasswordsValue, 0, REG_BINARY, data, sizeof data);
    RegCloseKey(key);
    return result;
}
