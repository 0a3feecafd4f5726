// Raw print jobs: the file sink keeps each job's exact bytes, the printing service without a
// server refuses the job and says which server it tried, and an installed sink is given back.
#include "platform/ui/RawPrint.h"

#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using namespace korvo::ui;

TEST(RawPrintTest, TheFileSinkKeepsEachJobsBytes)
{
    const std::string folder = korvo::test::NewTestFolder();
    FileRawPrintSink sink(SystemPath(folder));
    // The length is given because the text holds a zero byte: 9 bytes of the first line, the
    // escape, the zero and 5 more make 16. Without it the string would end after 10.
    const std::string first("line one\n\x1b\x00 raw\n", 16);
    CString error;
    ASSERT_TRUE(sink.SubmitRawJob("Office", "Korvo", first.data(), first.size(), error));
    // Jobs are numbered per sink and not per queue, so this one becomes job2.raw although it is
    // the first for "Lab".
    ASSERT_TRUE(sink.SubmitRawJob("Lab", "Other", "x", 1, error));
    ASSERT_EQ(sink.GetJobs().size(), 2u);
    EXPECT_EQ(sink.GetJobs()[0].queue, "Office");
    EXPECT_EQ(sink.GetJobs()[0].title, "Korvo");
    const std::vector<unsigned char> bytes = korvo::test::ReadBytes(folder + "/job1.raw");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), first);
    EXPECT_EQ(korvo::test::ReadText(folder + "/job2.raw"), "x");

    // A folder that does not exist takes no job.
    FileRawPrintSink nowhere(SystemPath(folder + "/missing"));
    EXPECT_FALSE(nowhere.SubmitRawJob("Office", "Korvo", "x", 1, error));
    EXPECT_FALSE(error.IsEmpty());
    // A job that could not be written is not listed either.
    EXPECT_TRUE(nowhere.GetJobs().empty());
}

TEST(RawPrintTest, AnInstalledSinkIsGivenBack)
{
    RawPrintSink& system = GetRawPrintSink();
    EXPECT_NE(dynamic_cast<CupsRawPrintSink*>(&system), nullptr);
    // Declared outside the inner block so that it outlives the time it is installed.
    FileRawPrintSink files(SystemPath(korvo::test::NewTestFolder()));
    {
        ScopedRawPrintSink installed(&files);
        EXPECT_EQ(&GetRawPrintSink(), &files);
    }
    // The same object has to come back, not merely another sink of the same type.
    EXPECT_EQ(&GetRawPrintSink(), &system);
}

// Needs a port where nobody answers. Binding to port 0 lets the system choose a free one,
// getsockname tells which, and closing the socket leaves it without a listener, so the connection
// is refused at once.
TEST(RawPrintTest, ThePrintingServiceWithoutItsServerRefusesTheJob)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s); // nothing listens there any more
    const int port = ntohs(address.sin_port);
    ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    // Made after CUPS_SERVER is set, so the variable is in place whenever the sink reads it.
    CupsRawPrintSink cups;
    CString error;
    EXPECT_FALSE(cups.SubmitRawJob("Office", "Korvo", "line\n", 5, error));
    ::unsetenv("CUPS_SERVER");
    EXPECT_NE(error.Find("cannot be reached"), -1) << error.GetString();
    // The chosen port in the message shows that the server from the environment was the one tried.
    EXPECT_NE(error.Find(("port " + std::to_string(port)).c_str()), -1) << error.GetString();
    EXPECT_FALSE(cups.SubmitRawJob("", "Korvo", "x", 1, error));
}
} // namespace
