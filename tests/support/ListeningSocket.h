#pragma once

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testcat
{
/** A server's listening socket at `path`, taking no connection; stopped, it leaves its file behind, as a server that
    stopped does. */
class ListeningSocket
{
public:
    explicit ListeningSocket (const std::string& socketPath) : path (socketPath)
    {
        ::unlink (path.c_str());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);
        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        listening = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0 && ::listen (fd, 4) == 0;
    }
    ~ListeningSocket()
    {
        stop();
        ::unlink (path.c_str());
    }
    ListeningSocket (const ListeningSocket&) = delete;
    ListeningSocket& operator= (const ListeningSocket&) = delete;

    void stop()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }
    bool listening = false;

private:
    std::string path;
    int fd = -1;
};
} // namespace testcat
