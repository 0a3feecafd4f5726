// CInstanceChannel: a local channel between instances of one program. The first instance
// listens under a name; a later instance finds it there, hands over one message and ends.
// The channel lives as a socket file of the user's private run-time folder, its name derived
// from the installation folder in use, so that separate installations (and tests) never meet.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <memory>

class CInstanceChannel
{
public:
    // Called on the user-interface thread with what one peer sent: the bytes up to its first
    // line feed (the line feed not included) or up to its end. A peer that sends more than
    // the channel's limit without a line feed is cut off: the handler then gets the first
    // limit + 1 bytes, so that it can tell the message was too long.
    using MessageHandler = std::function<void(const CString& message)>;

    CInstanceChannel();
    ~CInstanceChannel();
    CInstanceChannel(const CInstanceChannel&) = delete;
    CInstanceChannel& operator=(const CInstanceChannel&) = delete;

    // Starts listening under the name (a socket file of GetInstanceChannelFolder, owner
    // only). FALSE when an instance listens there already, or when the socket cannot be made.
    // A socket file that nobody answers on (left by an instance that crashed) is replaced.
    // Starts at the same moment take turns on a lock file beside the socket ("<name>.lock"),
    // so that only one of them listens.
    BOOL Listen(const char* name, DWORD maxMessage, MessageHandler handler);
    BOOL IsListening() const;
    // Stops listening and removes the socket file.
    void Close();
    // The socket file's host path; empty when not listening.
    CString GetPath() const;

    // Whether an instance listens under the name.
    static BOOL IsAnswering(const char* name);
    // Hands one message (a line feed is added) to the instance listening under the name.
    // FALSE when none listens or the message could not be handed over in time.
    static BOOL Send(const char* name, const CString& message, int timeoutMs = 3000);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Where the channels' socket files lie: $XDG_RUNTIME_DIR (the user's private run-time
// folder), else a folder "korvo-<uid>" of the temporary folder ($TMPDIR, else /tmp) made for
// the user alone; empty when that folder is not the user's own and private (no channel then).
// A host path without a trailing slash.
CString GetInstanceChannelFolder();
// A channel name for a program and an installation folder (host path): the prefix, "-" and
// 16 hex digits of a hash of the folder's canonical form (the folder as it stands when it
// does not exist), short enough for a socket path.
CString MakeInstanceChannelName(const char* prefix, const char* folder);
