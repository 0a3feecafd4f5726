// The log-in tests' installation: level records with chosen rights and password slots in the
// stored salted form (real Argon2id at the stored costs) for a few levels; every other slot is
// locked, so that checking it costs no hash.
#pragma once

#include "korvo/model/MainFrameState.h"
#include "korvo/util/PasswordSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace korvo::test
{
struct LoginInstallation
{
    // Passwords by slot; groups 2 (slot 4) and 7 (slot 9) share theirs.
    static constexpr const char* kLevel0 = "Wurzel-0";
    static constexpr const char* kLevel1 = "admin-1";
    static constexpr const char* kLevel3 = "grün-3"; // the second group
    static constexpr const char* kShared = "Schicht";
    static constexpr const char* kLevel18 = "watch-18";
    static constexpr int kSharedLowSlot = 4;
    static constexpr int kSharedHighSlot = 9;

    LoginInstallation()
    {
        for (int r = 0; r < CMainFrameState::kLevelRecordCount; ++r)
        {
            const std::string name = r < 16    ? "Group " + std::to_string(r + 1)
                                     : r == 16 ? "Observer"
                                               : "Nobody";
            std::strncpy(records[r].name, name.c_str(), sizeof records[r].name - 1);
        }
        Make(0, kLevel0);
        Make(1, kLevel1);
        Make(3, kLevel3);
        Make(kSharedLowSlot, kShared);
        Make(kSharedHighSlot, kShared);
        Make(18, kLevel18);
    }
    void Make(int slot, const char* password) { ASSERT_TRUE(MakePasswordSlot(password, slots[slot])); }
    // The record of a level 2 to 19.
    AccessLevelRecord& Record(int level) { return records[level - 2]; }
    void Grant(int level, std::initializer_list<int> rights)
    {
        for (int right : rights)
            Record(level).rights[right] = 1;
    }

    AccessLevelRecord records[CMainFrameState::kLevelRecordCount];
    PasswordSlot slots[kPasswordSlotCount];
};
} // namespace korvo::test
