// BenchVariables: the process variables of a benchmark's project: a station with one data
// block of long variables "V0", "V1", ..., found by name.
#pragma once

#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"

#include <string>
#include <unordered_map>
#include <vector>

class BenchVariables
{
public:
    // `count` variables; of the process variable type `type` where it is not negative.
    explicit BenchVariables(int count, int type = -1);
    BenchVariables(const BenchVariables&) = delete;
    BenchVariables& operator=(const BenchVariables&) = delete;

    // Null for a name that is not one of them.
    CPMaker* Find(const char* name) const;

    CStation m_station;
    CDbs* m_block;
    std::vector<CPMaker*> m_variables;

private:
    std::unordered_map<std::string, CPMaker*> m_byName;
};
