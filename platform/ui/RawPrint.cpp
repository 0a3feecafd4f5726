// Raw print jobs through CUPS, or into files.
#include "platform/ui/RawPrint.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <cups/cups.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace korvo::ui
{
namespace
{
std::atomic<RawPrintSink*> g_sink{nullptr};
// How long a job waits for the print server's connection.
constexpr int kConnectMilliseconds = 5000;

// The service's reason is the last error text it kept, which without a connection can be an
// unrelated system error: the server it tried tells more.
CString CupsError(const char* step)
{
    const char* reason = cupsLastErrorString();
    const char* server = cupsServer();
    return FormatString("%s: %s (print server %s, port %d)", step,
                        reason && *reason ? reason : "unknown error", server ? server : "", ippPort());
}
} // namespace

bool CupsRawPrintSink::SubmitRawJob(const CString& queue, const CString& title, const void* data,
                                    std::size_t size, CString& error)
{
    if (queue.IsEmpty())
    {
        error = "no printer queue";
        return false;
    }
    // The server is looked up for every job (the configuration, $CUPS_SERVER or the client
    // file, may have changed since the last), on a connection of its own whose time to connect
    // is bounded: the caller is the user interface's thread.
    cupsSetServer(nullptr);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectMilliseconds, nullptr);
    if (!http)
    {
        error = FormatString("the print server %s, port %d, cannot be reached", cupsServer(), ippPort());
        return false;
    }
    auto done = [&](bool result) {
        httpClose(http);
        return result;
    };
    const int job = cupsCreateJob(http, queue, title, 0, nullptr);
    if (job <= 0)
    {
        error = CupsError("creating the job");
        return done(false);
    }
    // A job that was created but not finished is cancelled, so that no part of it prints.
    auto cancel = [&](const char* step) {
        error = CupsError(step);
        cupsCancelJob2(http, queue, job, 0);
        return done(false);
    };
    if (cupsStartDocument(http, queue, job, title, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
        return cancel("starting the document");
    const char* bytes = static_cast<const char*>(data);
    std::size_t sent = 0;
    while (sent < size)
    {
        const std::size_t part = std::min<std::size_t>(size - sent, 65536);
        if (cupsWriteRequestData(http, bytes + sent, part) != HTTP_STATUS_CONTINUE)
            return cancel("sending the data");
        sent += part;
    }
    if (cupsFinishDocument(http, queue) != IPP_STATUS_OK)
        return cancel("finishing the document");
    return done(true);
}

bool FileRawPrintSink::SubmitRawJob(const CString& queue, const CString& title, const void* data,
                                    std::size_t size, CString& error)
{
    if (size > UINT_MAX)
    {
        error = "job too large";
        return false;
    }
    const CString path = JoinPath(m_folder, FormatString("job%zu.raw", m_jobs.size() + 1));
    try
    {
        CFile file;
        CFileException openError;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &openError))
        {
            error = openError.GetErrorText();
            return false;
        }
        file.Write(data, static_cast<UINT>(size));
        file.Close();
    }
    catch (const CFileException& e)
    {
        error = e.GetErrorText();
        return false;
    }
    m_jobs.push_back({queue, title, path});
    return true;
}

RawPrintSink& GetRawPrintSink()
{
    static CupsRawPrintSink cups;
    RawPrintSink* installed = g_sink.load();
    return installed ? *installed : cups;
}

RawPrintSink* SetRawPrintSink(RawPrintSink* sink)
{
    return g_sink.exchange(sink);
}
} // namespace korvo::ui
