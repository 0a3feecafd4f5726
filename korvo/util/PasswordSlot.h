// The password slots of the access levels: the 32-byte forms in which the settings file and
// the installation's initial passwords keep a level's password, the check of a typed password
// against a slot, and the installation's initial passwords as a registry setting.
//
// Forms of a slot:
// - salted: byte 0 is 0x01, bytes 1 to 15 a random salt, bytes 16 to 31 the Argon2id digest
//   of the password (libsodium's crypto_pwhash at fixed costs, salt padded with a zero byte);
// - clear (older files): the password as zero-terminated text of at most 31 bytes;
// - locked: 32 bytes 0xFF. It has no terminator and so no text: no typed password matches.
//   Any other slot without a terminator is taken as locked too.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <string>
#include <string_view>
#include <vector>

struct PasswordSlot
{
    static constexpr int kSize = 32;
    static constexpr int kSaltSize = 15;
    static constexpr int kDigestSize = 16;
    static constexpr BYTE kSaltedMarker = 0x01;
    static constexpr BYTE kLockedByte = 0xFF;

    // A new slot is locked.
    PasswordSlot();

    bool IsSalted() const { return bytes[0] == kSaltedMarker; }
    // A clear slot that holds a zero-terminated text.
    bool IsClear() const;
    // Neither salted nor clear: nothing opens it.
    bool IsLocked() const { return !IsSalted() && !IsClear(); }

    bool operator==(const PasswordSlot& other) const;

    BYTE bytes[kSize];
};

// The costs of the password hash. They are part of the stored form: every program that
// reads the settings file hashes with the same ones.
constexpr unsigned long long kPasswordHashOpsLimit = 2;
constexpr std::size_t kPasswordHashMemLimit = 64u * 1024u * 1024u;

// The salted slot of a password with a new random salt, or with the given one. FALSE (the
// slot unchanged) when the hash cannot be made (no memory).
BOOL MakePasswordSlot(std::string_view password, PasswordSlot& slot);
BOOL MakePasswordSlot(std::string_view password, const BYTE salt[PasswordSlot::kSaltSize],
                      PasswordSlot& slot);
// The older clear form; FALSE for a password longer than 31 bytes or holding a zero byte.
BOOL MakeClearPasswordSlot(std::string_view password, PasswordSlot& slot);

// Whether the typed text is the slot's password: hashed with the slot's salt and the digests
// compared for a salted slot, the texts compared for a clear one; a locked slot admits
// nothing. Comparisons take the same time whatever bytes differ.
BOOL CheckPasswordSlot(const PasswordSlot& slot, const char* typed);

// Rewrites a clear slot in the salted form with a new salt; salted and locked slots stay as
// they are. FALSE when the hash cannot be made (the slot then stays clear).
BOOL SaltClearPasswordSlot(PasswordSlot& slot);

// The installation's initial passwords: the value "InitialPasswords" (REG_BINARY, 19 slots of
// 32 bytes in the salted or locked form, slot n for level n) of the machine key
// "SOFTWARE\HALM\Korvo".
constexpr int kPasswordSlotCount = 19;
constexpr const char* kInitialPasswordsValue = "InitialPasswords";

// The slots of the set-up tool's passwords, level 0 first: a password is hashed with a new
// salt, an empty one and every level after the last locks its level. FALSE with the reason in
// `error` (never the password) for more than 19 passwords, one that is not UTF-8 text or a hash
// that cannot be made.
BOOL MakeInitialPasswordSlots(const std::vector<std::string>& passwords,
                              PasswordSlot slots[kPasswordSlotCount], CString& error);
// Reads the setting. A missing or damaged setting locks every slot, a slot in another form
// is locked; both with a program log line. Never hashes.
void LoadInitialPasswords(PasswordSlot slots[kPasswordSlotCount]);
// Writes the setting (a registry error code; a slot that is neither salted nor locked is
// refused with ERROR_INVALID_DATA and nothing is written).
LONG SaveInitialPasswords(const PasswordSlot slots[kPasswordSlotCount]);
