// A log of other programs' writes that keeps what the servers record, installed for a test.
#pragma once

#include "korvo/model/ExternalWriteLog.h"
#include "korvo/model/PMaker.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvo::test
{
class RecordedWrites : public ExternalWriteLog
{
public:
    void RecordExternalWrite(const CPMaker& variable, const char* channel, const char* peer,
                             const char* before, const char* written) override
    {
        lines.push_back(std::string(variable.GetNameText()) + "|" + channel + "|" + peer + "|" + before +
                        "|" + written);
    }
    // The lines in order of their texts.
    std::vector<std::string> Sorted() const
    {
        std::vector<std::string> sorted = lines;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    std::vector<std::string> lines;

private:
    CSeam<ExternalWriteLog>::CScoped m_installed{this};
};
} // namespace korvo::test
