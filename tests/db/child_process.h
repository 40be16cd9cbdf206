// A forked child process for what a test cannot do to its own process: run
// under a file-size limit, or be killed in the middle of a write. The child
// reports through a pipe; it never returns into the test program.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace qs::testing {

class ChildProcess {
 public:
  // Forks. The child runs `body` with the pipe's write end and ends with
  // `_exit(body's result)`, so no test code runs twice. `running()` is false
  // when the fork or the pipe failed.
  explicit ChildProcess(const std::function<int(int report_fd)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int code = body(fds[1]);
      ::_exit(code);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
      ::close(fds[0]);
      return;
    }
    read_fd_ = fds[0];
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    kill();
    wait();
    if (read_fd_ >= 0) ::close(read_fd_);
  }

  bool running() const { return pid_ > 0 && read_fd_ >= 0; }
  int read_fd() const { return read_fd_; }

  // Reads what the child writes until it closes its end (or ends).
  std::string read_all() {
    std::string out;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(read_fd_, buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    return out;
  }

  // Reads until the child has written `count` lines in all, or closes its
  // end; returns what was read.
  std::string read_lines(size_t count) {
    std::string out;
    char c;
    while (count > 0) {
      const ssize_t n = ::read(read_fd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out += c;
      if (c == '\n') --count;
    }
    return out;
  }

  // Ends the child at once, as a power cut ends a program (without the
  // power cut's loss of what the system has not yet written to disk).
  void kill() {
    if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
  }

  // Waits for the child's end; returns its exit code, or -1 when it ended by
  // a signal or was never started.
  int wait() {
    if (pid_ <= 0) return -1;
    if (!reaped_) {
      while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  pid_t pid_ = -1;
  int read_fd_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

// Writes all of `text` to `fd`; returns false when it could not.
inline bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace qs::testing
