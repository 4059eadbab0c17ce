/*
 * Gives the client real sockets to talk to without leaving the machine. The constructor listens
 * before it starts the accepting thread, so Url() works as soon as the object exists. Accept()
 * passes each connection to a thread running Serve(), which reads up to the blank line, looks up
 * the path and writes the answer. The loops wake every 10 or 20 ms to look at stop_, which is what
 * lets the threads end.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for the remote configuration tests: each path
// answers one way (a document, a status, or never). Started and stopped by the
// test itself; one thread per connection, joined on destruction.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class LocalHttpServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        bool never = false;  // accept, read, and keep the line silent
    };

    LocalHttpServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 asks the system for any free port, so servers running side by side do not
        // collide. getsockname then tells which one it chose.
        addr.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~LocalHttpServer() {
        stop_ = true;
        // Once the acceptor has ended, no further thread can be added to connections_.
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : connections_) t.join();
        ::close(listen_);
    }

    void Route(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(answer);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void Accept() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            // The socket now belongs to the Serve() thread, which closes it.
            connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }
    void Serve(int fd) {
        std::string request;
        char buf[2048];
        while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        // For "GET /good HTTP/1.1" a is 3 and b is 9, so the path is the 5 characters from index
        // 4. A request without both spaces gives an empty path.
        const size_t a = request.find(' '), b = request.find(' ', a + 1);
        const std::string path = a == std::string::npos || b == std::string::npos ? "" : request.substr(a + 1, b - a - 1);
        Answer answer{404, "", false};
        {
            std::lock_guard lock(mutex_);
            if (auto it = routes_.find(path); it != routes_.end()) answer = it->second;
        }
        if (answer.never) {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            const std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Type: application/json\r\n" +
                                     "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
            const std::string all = head + answer.body;
            size_t sent = 0;
            while (sent < all.size()) {
                // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
                // that has hung up into an error return, where SIGPIPE would end the whole test
                // program.
                const ssize_t n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        }
        ::close(fd);
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, Answer> routes_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace testing_support
