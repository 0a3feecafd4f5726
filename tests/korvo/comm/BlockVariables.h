// The variables of a data block as the communication tests and their peer programs keep them:
// added by name and value type, found by name whatever its case, and listed in the order of
// their names without regard to case; and the peer programs' station of one such block.
#pragma once

#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/String.h"
#include "tests/support/ArchiveBytes.h"

#include <algorithm>
#include <functional>
#include <strings.h>
#include <vector>

namespace korvo::test
{
// `code` is the variable's data type code (internal by default).
inline CPMaker* AddBlockVariable(CDbs& block, const char* name, int valueType, BYTE code = 0x81)
{
    auto* variable = new CPMaker(&block);
    variable->SetText(kPMakerName, name);
    variable->Flags.ConstType = static_cast<BYTE>(valueType);
    variable->PMakerType = code;
    block.AddVariable(variable);
    return variable;
}

// A variable as a project file brings it: its settings (made by `configure`) are stored and
// read back into a new variable of the block, so the rules of a load apply to them.
inline CPMaker* AddLoadedVariable(CDbs& block, const char* name, int valueType,
                                  const std::function<void(CPMakerConf&)>& configure)
{
    CPMakerConf settings;
    settings.SetText(kPMakerName, name);
    settings.Flags.ConstType = static_cast<BYTE>(valueType);
    configure(settings);
    auto* variable = new CPMaker(&block);
    {
        CSystemFileVersionScope scope(kSystemFileVersion);
        LoadBytes(*variable, StoredBytes(settings));
    }
    block.AddVariable(variable);
    return variable;
}

inline CPMaker* FindBlockVariable(CDbs& block, const char* name)
{
    for (int i = 0; i < block.GetVariableCount(); ++i)
    {
        auto* variable = static_cast<CPMaker*>(block.GetVariable(i));
        if (strcasecmp(variable->GetNameText(), name) == 0)
            return variable;
    }
    return nullptr;
}

// `names` holds only the block's names afterwards.
inline void ListBlockVariableNames(CDbs& block, std::vector<CString>& names)
{
    names.clear();
    for (int i = 0; i < block.GetVariableCount(); ++i)
        names.emplace_back(static_cast<CPMaker*>(block.GetVariable(i))->GetNameText());
    std::sort(names.begin(), names.end(),
              [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
}

// A station with one data block.
class BlockStation
{
public:
    BlockStation()
    {
        m_block = new CDbs(&m_station);
        m_station.AddDbs(m_block);
    }
    BlockStation(const BlockStation&) = delete;
    BlockStation& operator=(const BlockStation&) = delete;

    CPMaker* Add(const char* name, int valueType) { return AddBlockVariable(*m_block, name, valueType); }
    CPMaker* Find(const char* name) { return FindBlockVariable(*m_block, name); }

    CStation m_station;
    CDbs* m_block;
};
} // namespace korvo::test
