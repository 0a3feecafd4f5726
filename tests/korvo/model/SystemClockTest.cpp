// Setting the computer's clock: refused without an installed setter, logged either way, and
// refused by the host without the privilege. No test here can set this machine's clock: the
// host setter is only called on a thread that has verifiably given the privilege up.
#include "korvo/model/SystemClock.h"

#include "korvo/util/ProgramLog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
class RefusingSetter : public SystemClockSetter
{
public:
    BOOL SetUniversalTime(LONGLONG seconds, int& reason) override
    {
        reason = EINVAL;
        return FALSE;
    }
};

class SystemClockTest : public testing::Test
{
protected:
    SystemClockTest() { SetProgramLog(&m_log); }
    ~SystemClockTest() override { SetProgramLog(nullptr); }
    std::string Line(int i) const
    {
        const std::string line = m_log.GetAt(i).Str();
        return line.substr(line.find('\t') + 1);
    }
    CLogErrorArray m_log;
};

// Takes CAP_SYS_TIME out of the calling thread's effective and permitted sets; true when the
// thread verifiably no longer holds it.
bool DropClockPrivilegeOfThisThread()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~(1u << CAP_SYS_TIME);
    data[0].permitted &= ~(1u << CAP_SYS_TIME);
    data[0].inheritable &= ~(1u << CAP_SYS_TIME);
    if (syscall(SYS_capset, &header, data) != 0)
        return false;
    __user_cap_data_struct check[2] = {};
    if (syscall(SYS_capget, &header, check) != 0)
        return false;
    return (check[0].effective & (1u << CAP_SYS_TIME)) == 0;
}
} // namespace

TEST_F(SystemClockTest, NoSetterNoClockChange)
{
    EXPECT_EQ(CSeam<SystemClockSetter>::Installed(), nullptr);
    EXPECT_FALSE(SetComputerClock(0));
    ASSERT_EQ(m_log.GetSize(), 1);
    EXPECT_EQ(Line(0),
              "The computer's clock was not set to 1970-01-01 00:00:00 (universal time): setting the "
              "clock is not enabled");
}

TEST_F(SystemClockTest, RefusalsAreLogged)
{
    RefusingSetter setter;
    CSeam<SystemClockSetter>::CScoped installed(&setter);
    EXPECT_FALSE(SetComputerClock(86400));
    ASSERT_EQ(m_log.GetSize(), 1);
    EXPECT_EQ(Line(0),
              std::string("The computer's clock was not set to 1970-01-02 00:00:00 (universal time): ") +
                  std::strerror(EINVAL));
}

TEST_F(SystemClockTest, HostRefusesWithoutThePrivilege)
{
    HostClockSetter host;
    CSeam<SystemClockSetter>::CScoped installed(&host);
    bool dropped = false;
    BOOL result = TRUE;
    // Capabilities belong to a thread: only this worker gives the privilege up.
    std::thread worker([&] {
        dropped = DropClockPrivilegeOfThisThread();
        if (dropped)
            result = SetComputerClock(static_cast<LONGLONG>(std::time(nullptr)));
    });
    worker.join();
    if (!dropped)
        GTEST_SKIP() << "the thread could not give up the privilege to set the clock";
    EXPECT_FALSE(result);
    ASSERT_EQ(m_log.GetSize(), 1);
    EXPECT_NE(Line(0).find("no privilege to set the clock"), std::string::npos);
}
