#pragma once
// A one-thread HTTP server on 127.0.0.1 for the network tests: it answers every request with
// one canned reply (or never answers, or drips it out, to test time-outs) and keeps what it
// received.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lurvin_test {

class LoopbackServer {
public:
    // `reply` is the whole HTTP response; empty means: read the request and stay silent. With a
    // `trickle` interval the reply goes out two bytes at a time, one pair per interval.
    explicit LoopbackServer(std::string reply, std::chrono::milliseconds trickle = {})
        : reply_(std::move(reply)), trickle_(trickle) {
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

    // A gzip stream of `n` zero bytes that is a few thousand times smaller than what it holds:
    // fixed-code deflate blocks of one literal and then matches of 258 bytes at distance 1.
    static std::string gzip_of_zeros(std::size_t n) {
        std::string out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
        unsigned bits = 0, count = 0;
        const auto put = [&](unsigned code, unsigned length) {  // a Huffman code, high bit first
            for (unsigned i = length; i-- > 0;) {
                bits |= ((code >> i) & 1u) << count;
                if (++count == 8) {
                    out.push_back(static_cast<char>(bits));
                    bits = count = 0;
                }
            }
        };
        put(1, 1);  // the last block
        put(2, 2);  // fixed codes, written low bit first: 1 then 0
        std::size_t made = 0;
        if (n > 0) {
            put(0x30, 8);  // literal 0
            made = 1;
        }
        for (; made + 258 <= n; made += 258) {
            put(0xC5, 8);  // length 258
            put(0, 5);     // distance 1
        }
        for (; made < n; ++made) put(0x30, 8);
        put(0, 7);  // end of block
        if (count > 0) out.push_back(static_cast<char>(bits));
        std::uint32_t table[256];
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < n; ++i) crc = table[crc & 0xFFu] ^ (crc >> 8);
        for (const std::uint32_t word : {crc ^ 0xFFFFFFFFu, static_cast<std::uint32_t>(n)}) {
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((word >> (8 * k)) & 0xFFu));
        }
        return out;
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
                while (sent < reply_.size() && !stop_) {
                    const std::size_t chunk =
                        trickle_.count() > 0 ? std::min<std::size_t>(2, reply_.size() - sent)
                                             : reply_.size() - sent;
                    const ssize_t n = ::send(c, reply_.data() + sent, chunk, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<std::size_t>(n);
                    if (trickle_.count() > 0) std::this_thread::sleep_for(trickle_);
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
    std::chrono::milliseconds trickle_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace lurvin_test
