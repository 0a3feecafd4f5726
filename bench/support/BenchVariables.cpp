// The benchmarks' block of numbered long variables.
#include "bench/support/BenchVariables.h"

#include "korvo/model/LongOrFloat.h"

// Fills one data block with the variables and records each pointer twice, by position in
// m_variables and by name in m_byName, so both give the same objects.
BenchVariables::BenchVariables(int count, int type)
{
    m_block = new CDbs(&m_station);
    m_station.AddDbs(m_block);
    for (int i = 0; i < count; ++i)
    {
        auto* variable = new CPMaker(m_block);
        const std::string name = "V" + std::to_string(i);
        variable->SetText(kPMakerName, name.c_str());
        variable->Flags.ConstType = kValueLong;
        if (type >= 0)
            variable->PMakerType = static_cast<BYTE>(type);
        m_block->AddVariable(variable);
        m_byName.emplace(name, variable);
        m_variables.push_back(variable);
    }
}

// Matches the exact name; it is turned into a std::string for the lookup, so it must not be null.
CPMaker* BenchVariables::Find(const char* name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}
