#pragma once
// A one-thread HTTP server on 127.0.0.1 for the network tests: it answers every request with
// one canned reply (or never answers, to test time-outs) and keeps what it received.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lurvin_test {

class LoopbackServer {
public:
    // `reply` is the whole HTTP response; empty means: read the request and stay silent.
    explicit LoopbackServer(std::string reply) : reply_(std::move(reply)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return;
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

    static std::string reply(int status, const std::string& body,
                             const std::string& extra_headers = "") {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\n" +
               extra_headers + "Content-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    bool wait_readable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, 20);
            if (r > 0) return true;
            if (r < 0) return false;
        }
        return false;
    }

    void serve() {
        while (wait_readable(fd_)) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string request = read_request(c);
            {
                const std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            if (reply_.empty()) {
                while (wait_readable(c)) {
                    char buf[256];
                    if (::recv(c, buf, sizeof buf, 0) <= 0) break;
                }
            } else {
                std::size_t sent = 0;
                while (sent < reply_.size()) {
                    const ssize_t n =
                        ::send(c, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<std::size_t>(n);
                }
            }
            ::close(c);
        }
    }

    // Headers, then as many body bytes as Content-Length says.
    std::string read_request(int c) {
        std::string in;
        char buf[4096];
        std::size_t need = std::string::npos;
        while (in.size() < need && in.size() < (1u << 20) && wait_readable(c)) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<std::size_t>(n));
            const std::size_t head_end = in.find("\r\n\r\n");
            if (head_end != std::string::npos && need == std::string::npos) {
                std::size_t length = 0;
                const std::size_t at = in.find("Content-Length: ");
                if (at != std::string::npos && at < head_end) {
                    length = std::stoul(in.substr(at + 16));
                }
                need = head_end + 4 + length;
            }
        }
        return in;
    }

    std::string reply_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace lurvin_test
