// The instance channel over the toolkit's local sockets.
#include "platform/ui/InstanceChannel.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Lets a running instance receive short messages from other processes over a local socket in a
// folder of the user's. Listen checks under a file lock that nobody answers, then opens the
// server; Accept reads each connection until a newline, the size limit or the end, and hands one
// message to the handler. Send and IsAnswering are the other side and build the same path from the
// same name. Incoming connections are announced by signals, so the listening thread must run an
// event loop.
QString ChannelPath(const char* name)
{
    return QString::fromUtf8(GetInstanceChannelFolder().GetString()) + "/" + QString::fromUtf8(name);
}

// A name is one path element of modest length.
bool IsGoodName(const char* name)
{
    // An empty folder means that no private place was found, so every call that takes a name then
    // fails.
    if (!name || !*name || GetInstanceChannelFolder().IsEmpty())
        return false;
    const std::string_view text(name);
    return text.size() <= 64 && text.find('/') == std::string_view::npos && text != "." && text != "..";
}
} // namespace

struct CInstanceChannel::Impl
{
    std::unique_ptr<QLocalServer> server;
    DWORD maxMessage = 0;
    MessageHandler handler;
    QString path;

    void Accept()
    {
        // One signal may stand for several waiting connections, so the loop takes them all.
        while (QLocalSocket* socket = server->nextPendingConnection())
        {
            auto buffer = std::make_shared<QByteArray>();
            // Shared because the lambda is copied into two connections, and both copies must see
            // that the message has gone out.
            auto delivered = std::make_shared<bool>(false);
            auto deliver = [this, socket, buffer, delivered](bool ended) {
                if (*delivered)
                    return;
                buffer->append(socket->readAll());
                const qsizetype lineEnd = buffer->indexOf('\n');
                // The limit leaves out the newline. With a limit of 10, a line of 10 bytes arrives
                // whole; a longer one arrives cut to 11 bytes, which tells the handler that it was
                // too long.
                const qsizetype limit = static_cast<qsizetype>(maxMessage);
                QByteArray message;
                if (lineEnd >= 0 && lineEnd <= limit)
                    message = buffer->left(lineEnd);
                else if (buffer->size() > limit)
                    message = buffer->left(limit + 1);
                else if (ended && !buffer->isEmpty())
                    message = *buffer;
                else if (!ended)
                    return;
                else
                {
                    // A peer that only looked whether an instance answers.
                    *delivered = true;
                    socket->deleteLater();
                    return;
                }
                *delivered = true;
                // Aborting can signal disconnected and enter this lambda again; the flag set
                // before it stops a second delivery.
                socket->abort();
                // This runs inside one of the socket's own signals, so the socket may only be
                // deleted later.
                socket->deleteLater();
                if (handler)
                    handler(CString(message.constData(), static_cast<int>(message.size())));
            };
            QObject::connect(socket, &QLocalSocket::readyRead, server.get(), [deliver] { deliver(false); });
            QObject::connect(socket, &QLocalSocket::disconnected, server.get(), [deliver] { deliver(true); });
            // Bytes that came before the connections were made may raise no further signal, so
            // they are read now.
            if (socket->bytesAvailable() > 0)
                deliver(false);
        }
    }
};

CInstanceChannel::CInstanceChannel() : m_impl(std::make_unique<Impl>()) {}

CInstanceChannel::~CInstanceChannel()
{
    Close();
}

BOOL CInstanceChannel::Listen(const char* name, DWORD maxMessage, MessageHandler handler)
{
    // An earlier server of this object would answer the check below. A Listen that fails therefore
    // leaves the channel closed.
    Close();
    if (!IsGoodName(name))
        return FALSE;
    // Two starts at the same moment: the look whether one answers, the removal of a socket
    // left behind and the listening happen under a lock, so only one of them listens.
    const QString path = ChannelPath(name);
    const QByteArray lockPath = (path + ".lock").toUtf8();
    // O_NOFOLLOW makes the open fail when a symbolic link stands in place of the lock file.
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return FALSE;
    ::flock(lock, LOCK_EX);
    // Closing the descriptor gives up the lock on every way out; the lock file itself stays.
    struct LockRelease
    {
        int fd;
        ~LockRelease() { ::close(fd); }
    } release{lock};
    if (IsAnswering(name))
        return FALSE;
    // Nobody answers: a socket file left behind by an instance that ended without closing.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path))
        return FALSE;
    m_impl->server = std::move(server);
    m_impl->maxMessage = maxMessage;
    m_impl->handler = std::move(handler);
    m_impl->path = path;
    Impl* impl = m_impl.get();
    QObject::connect(impl->server.get(), &QLocalServer::newConnection, impl->server.get(),
                     [impl] { impl->Accept(); });
    return TRUE;
}

BOOL CInstanceChannel::IsListening() const
{
    return m_impl->server && m_impl->server->isListening();
}

void CInstanceChannel::Close()
{
    if (!m_impl->server)
        return;
    m_impl->server->close();
    // Accepted sockets are children of the server and go with it, so half-read messages are lost.
    m_impl->server.reset();
    m_impl->handler = nullptr;
    m_impl->path.clear();
}

CString CInstanceChannel::GetPath() const
{
    return IsListening() ? CString(m_impl->path.toUtf8().constData()) : CString();
}

BOOL CInstanceChannel::IsAnswering(const char* name)
{
    if (!IsGoodName(name))
        return FALSE;
    // Connects without sending anything, which the listener drops without calling its handler.
    // This can block for up to a second.
    QLocalSocket socket;
    socket.connectToServer(ChannelPath(name));
    const bool answering = socket.waitForConnected(1000);
    socket.abort();
    return answering ? TRUE : FALSE;
}

// TRUE means that the bytes were written, not that the handler ran. The timeout applies to each
// wait separately, so the whole call may take longer. A newline inside the message ends it there:
// "ab\ncd" arrives as "ab".
BOOL CInstanceChannel::Send(const char* name, const CString& message, int timeoutMs)
{
    if (!IsGoodName(name))
        return FALSE;
    QLocalSocket socket;
    socket.connectToServer(ChannelPath(name));
    if (!socket.waitForConnected(timeoutMs))
        return FALSE;
    QByteArray bytes(message.GetString(), message.GetLength());
    bytes.append('\n');
    socket.write(bytes);
    while (socket.bytesToWrite() > 0)
    {
        if (!socket.waitForBytesWritten(timeoutMs))
            return FALSE;
    }
    socket.disconnectFromServer();
    return TRUE;
}

CString GetInstanceChannelFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
    {
        QString folder = QString::fromUtf8(runtime);
        while (folder.size() > 1 && folder.endsWith('/'))
            folder.chop(1);
        return CString(folder.toUtf8().constData());
    }
    // A shared temporary folder: a folder of the user's own in it, which nobody else may have
    // made or entered (otherwise no channel, and the program runs without one).
    const char* temporary = std::getenv("TMPDIR");
    std::string folder = temporary && *temporary == '/' ? temporary : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    folder += "/korvo-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat info
    {};
    // The result of mkdir is not needed, since this check decides. lstat sees a link as a link, so
    // it fails the directory test; mode 0700 passes and 0755 does not.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0077) != 0)
        return CString();
    return CString(folder.c_str());
}

CString MakeInstanceChannelName(const char* prefix, const char* folder)
{
    const QString given = QString::fromUtf8(folder ? folder : "");
    // Resolving links gives one folder one name, however it is spelled. A folder that does not
    // exist falls back to its cleaned absolute path, and a null one to the current directory.
    QString canonical = QFileInfo(given).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(given).absolutePath());
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256);
    CString name(prefix ? prefix : "");
    name += "-";
    // Eight bytes make 16 hex digits, so with the dash a prefix may have up to 47 bytes before
    // IsGoodName refuses the name.
    name += hash.left(8).toHex().constData();
    return name;
}
