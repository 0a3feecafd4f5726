// A program log for tests that look at the lines a component logs: installed as the running
// program's log while it lives, writing into a folder of the test's own.
#pragma once

#include "korvo/util/ProgramLog.h"

#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <string>

namespace korvo::test
{
class LogCapture
{
public:
    LogCapture() : m_previous(GetProgramLog())
    {
        m_log.SetLogFile(SystemPath(NewTestFolder()), 150000, 100000);
        SetProgramLog(&m_log.m_logError);
    }
    ~LogCapture() { SetProgramLog(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line's text (without its time stamp), one a line.
    std::string Text() const
    {
        std::string all;
        for (int i = 0; i < m_log.m_logError.GetSize(); ++i)
        {
            const std::string line = m_log.m_logError.GetAt(i).Str();
            all += line.substr(line.find('\t') + 1) + "\n";
        }
        return all;
    }
    int Count() const { return m_log.m_logError.GetSize(); }

private:
    CProgramLog m_log;
    CLogErrorArray* m_previous;
};
} // namespace korvo::test
