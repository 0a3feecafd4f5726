// A project's configuration as lines of text, for comparing two programs' views of one project
// (a project saved in one process and loaded in another, or stations exported and imported):
// the stations with their servers, blocks and every variable's settings an engineer enters,
// the pages with their items and objects, the event definitions, the script text and modules,
// and the assignment of objects to applications on computers. Numbers are written by their
// bits, so that a changed value never hides behind a rounding.
#pragma once

#include "korvo/model/ConfMathObject.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace korvo::test
{
inline std::string DigestBits(const LongOrFloat& value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value.bits));
    return text;
}

inline std::string DigestVariable(const CPMakerConf& v)
{
    const PMakerFlags& f = v.Flags;
    std::string line = std::string("variable ") + v.GetNameText();
    line += " type=" + std::to_string(v.PMakerType) + " value=" + std::to_string(v.GetValueType());
    line += " offset=" + std::to_string(v.Offset) + " bit=" + std::to_string(f.PropBit);
    for (int text : {kTextComment, kDDEItemName, kPhysicalUnit})
        line += std::string(" text") + std::to_string(text) + "=" + (v.GetText(text) ? v.GetText(text) : "");
    for (const LongOrFloat* number : {&v.MinEngineer, &v.MaxEngineer, &v.LoLo, &v.Lo, &v.Hi, &v.HiHi,
                                      &v.DeadBand, &v.Lconst, &v.MinShow, &v.MaxShow})
        line += " " + DigestBits(*number);
    line += " level=" + std::to_string(v.PassLevel);
    line += " flags=" + std::to_string(f.Store) + std::to_string(f.Confirm) + std::to_string(f.Readonly) +
            std::to_string(f.WarnMessHi) + std::to_string(f.WarnMessLo) + std::to_string(f.CritMessHi) +
            std::to_string(f.CritMessLo) + std::to_string(f.Const) + std::to_string(f.Compute) +
            std::to_string(f.SmoothType) + std::to_string(f.StoreOdbc);
    if (const CPMArchSimple* archive = v.GetArchive())
        line += " archive=" + std::to_string(archive->Interval);
    return line;
}

// The stations alone (what an export and an import carry).
inline std::vector<std::string> StationDigest(const CProjectContent& content)
{
    std::vector<std::string> lines;
    for (int s = 0; s < content.m_stations.GetSize(); ++s)
    {
        const auto* station = static_cast<const CStation*>(content.m_stations.GetAt(s));
        std::string line = std::string("station ") + station->StationName.GetString();
        if (const SysDescription* description = station->GetDescription())
            line += std::string(" server=") + description->GetName().GetString() +
                    " kind=" + std::to_string(description->GetKind()) + " computer=" +
                    description->GetVariantText(SysDescription::kVariantComputer, 0).GetString();
        lines.push_back(line);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            const CDbs* block = station->GetDbs(b);
            lines.push_back(std::string("block ") + block->BufferName.GetString() +
                            " period=" + std::to_string(block->Period));
            for (int v = 0; v < block->GetVariableCount(); ++v)
                lines.push_back(DigestVariable(*block->GetVariable(v)));
        }
    }
    return lines;
}

// The whole configuration: the stations, the pages and their objects, the events and scripts.
inline std::vector<std::string> ProjectDigest(const CProjectContent& content)
{
    std::vector<std::string> lines = StationDigest(content);
    for (int p = 0; p < content.m_pages.GetSize(); ++p)
    {
        const auto* page = static_cast<const COnePage*>(content.m_pages.GetAt(p));
        lines.push_back(std::string("page ") + page->m_strName.GetString() +
                        " items=" + std::to_string(page->GetItemCount()));
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            const COneItem* item = page->GetItem(i);
            const RECT& r = item->m_rect;
            std::string line = std::string("item ") + item->m_strName.GetString() + " " +
                               std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                               std::to_string(r.right) + "," + std::to_string(r.bottom);
            for (int o = 0; o < item->GetObjectCount(); ++o)
                line += std::string(" ") + item->GetObject(o)->GetRuntimeClass()->m_lpszClassName;
            lines.push_back(line);
        }
    }
    for (int e = 0; e < content.m_events.GetSize(); ++e)
    {
        const auto* event = static_cast<const CErrorMessage*>(content.m_events.GetAt(e));
        lines.push_back(std::string("event ") + (event->GetText(0) ? event->GetText(0) : "") +
                        " type=" + std::to_string(event->GetValueType()));
    }
    lines.push_back("script bytes=" + std::to_string(content.m_scriptText.GetLength()) +
                    " hash=" + std::to_string(std::hash<std::string>{}(content.m_scriptText.GetString())));
    // The script modules of the configuration registry, in name order (the map keeps none).
    std::vector<std::string> modules;
    for (POSITION at = content.m_registryM.GetStartPosition(); at;)
    {
        CString name;
        CObject* object = nullptr;
        content.m_registryM.GetNextAssoc(at, name, object);
        const auto* module = dynamic_cast<const CConfMathObject*>(object);
        modules.push_back(
            std::string("module ") + name.GetString() +
            " hash=" + std::to_string(std::hash<std::string>{}(module ? module->m_strText.GetString() : "")));
    }
    std::sort(modules.begin(), modules.end());
    lines.insert(lines.end(), modules.begin(), modules.end());
    // Which application on which computer runs which objects, in their order.
    for (int e = 0; e < content.m_objectAssignments.GetSize(); ++e)
    {
        const auto* entry = static_cast<const CDbsConfObject*>(content.m_objectAssignments.GetAt(e));
        std::string line = std::string("entry ") + entry->m_strComputer.GetString() + "/" +
                           entry->m_strApplication.GetString();
        for (int o = 0; o < entry->m_objects.GetSize(); ++o)
            line += std::string(" ") + static_cast<char>(entry->m_objects[o]->m_nType) + ":" +
                    entry->m_objects[o]->m_strName.GetString();
        lines.push_back(line);
    }
    return lines;
}
} // namespace korvo::test
