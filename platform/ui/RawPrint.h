// Raw print jobs: bytes that go to a printer queue as they are, without any rendering (the
// spooler's "RAW" data type). Jobs go through a sink: by default the system's printing service
// (CUPS), which takes a job titled as given, in the raw format, on the queue that a DEVNAMES
// block names; a file sink keeps every job in a folder instead.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

namespace korvo::ui
{
class RawPrintSink
{
public:
    virtual ~RawPrintSink() = default;
    // Sends one job whole; false, with the reason in `error`, when the queue did not take it
    // (nothing of it is printed then, as far as the sink can tell).
    virtual bool SubmitRawJob(const CString& queue, const CString& title, const void* data, std::size_t size,
                              CString& error) = 0;
};

// The system's printing service: a job created on the queue with the title, one document in
// the raw format holding the bytes. The server is the one the service is configured with
// ($CUPS_SERVER or the client configuration) when the job is sent; a server that does not
// answer within 5 seconds fails the job.
class CupsRawPrintSink : public RawPrintSink
{
public:
    bool SubmitRawJob(const CString& queue, const CString& title, const void* data, std::size_t size,
                      CString& error) override;
};

// Writes each job into the folder (system form) as "job<n>.raw", n counting from 1, and keeps
// a record of it.
class FileRawPrintSink : public RawPrintSink
{
public:
    explicit FileRawPrintSink(const CString& folder) : m_folder(folder) {}

    struct Job
    {
        CString queue;
        CString title;
        CString path; // system form
    };

    bool SubmitRawJob(const CString& queue, const CString& title, const void* data, std::size_t size,
                      CString& error) override;
    const std::vector<Job>& GetJobs() const { return m_jobs; }

private:
    CString m_folder;
    std::vector<Job> m_jobs;
};

// The installed sink (not owned), the system's printing service when none is installed.
RawPrintSink& GetRawPrintSink();
// Installs a sink (null: the system's service again) and returns the one installed before.
RawPrintSink* SetRawPrintSink(RawPrintSink* sink);

// Installs a sink for a scope and puts the one before back at its end.
class ScopedRawPrintSink
{
public:
    explicit ScopedRawPrintSink(RawPrintSink* sink) : m_previous(SetRawPrintSink(sink)) {}
    ~ScopedRawPrintSink() { SetRawPrintSink(m_previous); }
    ScopedRawPrintSink(const ScopedRawPrintSink&) = delete;
    ScopedRawPrintSink& operator=(const ScopedRawPrintSink&) = delete;

private:
    RawPrintSink* m_previous;
};
} // namespace korvo::ui
