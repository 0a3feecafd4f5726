// A window object for tests that records every message its window gets (and what the
// message carried), under a name, into a log shared by several windows.
#pragma once

#include "platform/ui/Wnd.h"

#include <ostream>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace korvo::test
{
struct LoggedMessage
{
    std::string window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class CLoggingWnd : public CWnd
{
public:
    explicit CLoggingWnd(std::vector<LoggedMessage>* log = nullptr, std::string name = "")
        : m_log(log), m_name(std::move(name))
    {}

    // Answers a message instead of the default processing when it returns true.
    std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)> answer;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (m_log)
            m_log->push_back({m_name, message, wParam, lParam});
        LRESULT result = 0;
        if (answer && answer(message, wParam, lParam, result))
            return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }

    // The messages of one window, in order, filtered to those in `wanted` (all if empty).
    static std::vector<UINT> Messages(const std::vector<LoggedMessage>& log, const std::string& window,
                                      const std::vector<UINT>& wanted = {})
    {
        std::vector<UINT> result;
        for (const LoggedMessage& entry : log)
        {
            if (entry.window != window)
                continue;
            if (wanted.empty() || std::find(wanted.begin(), wanted.end(), entry.message) != wanted.end())
                result.push_back(entry.message);
        }
        return result;
    }

private:
    std::vector<LoggedMessage>* m_log;
    std::string m_name;
};
} // namespace korvo::test

// Rectangles and points as gtest prints them in failures.
inline void PrintTo(const CRect& rect, std::ostream* out)
{
    *out << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ")";
}
inline void PrintTo(const CPoint& point, std::ostream* out)
{
    *out << "(" << point.x << "," << point.y << ")";
}
inline void PrintTo(const CSize& size, std::ostream* out)
{
    *out << size.cx << "x" << size.cy;
}
