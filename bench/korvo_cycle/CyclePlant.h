// The plant the run-cycle benchmarks share: 100,000 process variables in 1,000 data blocks of
// ten stations, every check on (validity range, limits with their four messages, dead bands,
// archive decisions, one variable in ten averaged), and four sets of server images in which
// about a quarter of the values change from one cycle to the next.
#pragma once

#include "korvo/model/ArchiveRecord.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/EventWindowLink.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMSmooth.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace korvo::bench
{
constexpr int kStations = 10;
constexpr int kBlocksPerStation = 100;
constexpr int kVariablesPerBlock = 100;
constexpr int kVariables = kStations * kBlocksPerStation * kVariablesPerBlock;
constexpr int kBlockSize = 4 * kVariablesPerBlock;
constexpr int kImageSets = 4;

class CountingEvents : public EventWindowLink
{
public:
    void AddEvent(CErrorMessage&) override { ++raised; }
    BOOL EndEvent(CErrorMessage&) override
    {
        ++ended;
        return TRUE;
    }
    long raised = 0;
    long ended = 0;
};

// The data types of the variables in turn: bit, byte, signed words both ways, long, IEEE
// float, unsigned words, controller long.
constexpr BYTE kTypes[] = {0, 1, 2, 3, 4, 5, 9, 12};

struct Plant
{
    std::vector<std::unique_ptr<CStation>> stations;
    std::vector<CDbs*> blocks;
    std::vector<CPMaker*> variables;
    std::vector<CPMaker*> smoothed;
    std::vector<std::unique_ptr<CErrorMessage>> messages;
    // Images the server delivers, one set per cycle in turn.
    std::vector<std::vector<BYTE>> images[kImageSets];
    LONGLONG milliseconds = 1700000000000LL;
    int cycle = 0;

    Plant()
    {
        std::mt19937 random(12345);
        for (int s = 0; s < kStations; ++s)
        {
            auto station = std::make_unique<CStation>();
            station->StationName = FormatString("STATION_%02d", s);
            for (int b = 0; b < kBlocksPerStation; ++b)
            {
                auto* block = new CDbs;
                block->BufferName = FormatString("DB%03d", b);
                block->BufferSize = kBlockSize;
                for (int v = 0; v < kVariablesPerBlock; ++v)
                    block->AddVariable(MakeVariable(s, b, v));
                station->AddDbs(block);
                block->AllocateBuffers();
                blocks.push_back(block);
            }
            stations.push_back(std::move(station));
        }
        SetCycleTimeMilliseconds(milliseconds);
        SetCycleCounter(-1);
        for (CDbs* block : blocks)
        {
            for (int i = 0; i < block->GetVariableCount(); ++i)
            {
                auto* variable = static_cast<CPMaker*>(block->GetVariable(i));
                variable->PrepareForRun(TRUE, {});
                variables.push_back(variable);
                if (variable->Flags.SmoothType != 1)
                    smoothed.push_back(variable);
                CObArray definitions;
                CErrorMessage::AppendLimitMessages(*variable, definitions);
                for (int d = 0; d < definitions.GetSize(); ++d)
                    messages.emplace_back(static_cast<CErrorMessage*>(definitions.GetAt(d)));
            }
        }
        // Raw values that wander around the middle of each type's range and cross the limits
        // now and then: about a quarter of the values change from one cycle to the next.
        for (auto& set : images)
        {
            set.resize(blocks.size());
            for (std::size_t b = 0; b < blocks.size(); ++b)
            {
                std::vector<BYTE>& image = set[b];
                image.assign(blocks[b]->GetAllocatedSize(), 0);
                for (int v = 0; v < kVariablesPerBlock; ++v)
                {
                    CPMaker* variable = static_cast<CPMaker*>(blocks[b]->GetVariable(v));
                    const double value =
                        500.0 + std::uniform_real_distribution<double>(-520.0, 520.0)(random);
                    const double chosen = (random() % 4 == 0) ? value : 500.0 + v;
                    const DWORD raw = variable->PMakerType == 0 ? (random() % 8 == 0 ? 1u : 0u)
                                                                : EncodeValueForImage(*variable, chosen);
                    for (int i = 0; i < 4; ++i)
                        image[static_cast<std::size_t>(4 * v + i)] = static_cast<BYTE>(raw >> (8 * i));
                }
            }
        }
    }

    static DWORD EncodeValueForImage(const CPMaker& variable, double value)
    {
        CPMaker scratch;
        scratch.PMakerType = variable.PMakerType;
        scratch.Flags.ConstType = variable.Flags.ConstType;
        scratch.SetFloat(static_cast<float>(value));
        return scratch.GetRawValue();
    }

    static CPMaker* MakeVariable(int s, int b, int v)
    {
        auto* variable = new CPMaker;
        variable->SetText(kPMakerName, FormatString("S%02d_DB%03d_VAR%03d", s, b, v));
        variable->SetText(kTextComment, FormatString("Measured value %d of block %d", v, b));
        variable->PMakerType = kTypes[v % 8];
        variable->Offset = static_cast<WORD>(4 * v);
        const bool isFloat = variable->PMakerType == 5;
        variable->Flags.ConstType = isFloat ? kValueFloat : kValueLong;
        auto set = [isFloat](LongOrFloat& field, double value) {
            if (isFloat)
                field.SetFloat(static_cast<float>(value));
            else
                field.SetLong(static_cast<LONG>(value));
        };
        set(variable->LoLo, 0);
        set(variable->Lo, 50);
        set(variable->Hi, 950);
        set(variable->HiHi, 1000);
        set(variable->ValidMin, -10);
        set(variable->ValidMax, 1010);
        set(variable->MinEngineer, -20);
        set(variable->MaxEngineer, 1020);
        variable->Flags.CheckValid = 1;
        variable->Flags.FitValueHi = 1;
        variable->Flags.FitValueLo = 1;
        variable->Flags.CritMessLo = 1;
        variable->Flags.WarnMessLo = 1;
        variable->Flags.WarnMessHi = 1;
        variable->Flags.CritMessHi = 1;
        if (v % 2 == 0)
            set(variable->DeadBand, 2);
        variable->Flags.Store = 1;
        auto* archive = new CPMArchSimple;
        archive->Interval = (v % 3 == 0) ? 60 : 0;
        if (v % 2 == 1)
            set(archive->DeadBandArch, 5);
        variable->SetArchive(archive);
        // One variable in ten is averaged over 10 s.
        if (v % 10 == 7 && variable->PMakerType != 0)
        {
            variable->Flags.SmoothType = 2;
            auto* smooth = new CPMSmooth;
            smooth->SetAverragePer(10);
            variable->SetSmooth(smooth);
        }
        return variable;
    }

    // What the server and the run cycle do before the variables are read: new data in every
    // block, a new cycle time.
    void NextCycle()
    {
        milliseconds += 100;
        SetCycleTimeMilliseconds(milliseconds);
        SetCycleCounter(GetCycleCounter() + 1);
        DeliverImages();
    }

    // What the data server delivers for a cycle: new data in every block.
    void DeliverImages()
    {
        const auto& set = images[cycle++ % kImageSets];
        for (std::size_t b = 0; b < blocks.size(); ++b)
        {
            std::memcpy(blocks[b]->IncomingImage().data(), set[b].data(), set[b].size());
            blocks[b]->SetRunFlags(static_cast<BYTE>(blocks[b]->GetRunFlags() | CDbs::kRunNewData));
        }
    }

    // The stations go to a project document, which owns them from now on.
    std::vector<CStation*> ReleaseStations()
    {
        std::vector<CStation*> released;
        for (auto& station : stations)
            released.push_back(station.release());
        stations.clear();
        return released;
    }

    void InputScan()
    {
        const LONG now = GetCurrentCycleTime();
        for (CDbs* block : blocks)
            block->ProcessCycle(now);
        for (CPMaker* variable : smoothed)
            variable->MarkSmoothingDue();
    }

    long Archive(CArchiveRecordWriter& writer)
    {
        const LONG now = GetCurrentCycleTime();
        long records = 0;
        writer.Clear();
        for (CPMaker* variable : variables)
        {
            if (variable->IsArchiveDue(now))
            {
                writer.SetItemNumber(static_cast<WORD>(records & 0xFFFF));
                variable->WriteArchiveValue(writer);
                ++records;
            }
        }
        return records;
    }

    long Evaluate()
    {
        long changes = 0;
        for (const auto& message : messages)
            changes += message->Evaluate(0xFFFF);
        return changes;
    }

    long Refresh()
    {
        long sum = 0;
        for (CPMaker* variable : variables)
            sum += variable->GetLong() + variable->GetQuality();
        return sum;
    }
};

} // namespace korvo::bench
