// Starting, connecting to and stopping the private Xvfb server.
#include "xharness.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xharness {

namespace {

using clock = std::chrono::steady_clock;

double seconds_left(clock::time_point deadline)
{
    return std::chrono::duration<double>(deadline - clock::now()).count();
}

std::string read_all(int fd)
{
    std::string out;
    char buf[4096];
    off_t at = 0;
    ssize_t n;
    while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
        out.append(buf, size_t(n));
        at += n;
    }
    return out;
}

// Stops the server: SIGTERM first so it removes its lock file and socket,
// SIGKILL if it has not gone after a few seconds.
void stop_server(pid_t pid)
{
    kill(pid, SIGTERM);
    auto deadline = clock::now() + std::chrono::seconds(3);
    while (clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(5000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

xvfb::xvfb(double timeout_s)
{
    auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                       std::chrono::duration<double>(timeout_s));

    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("Xvfb: pipe: ") + std::strerror(errno));

    // The server's own messages go to an unlinked file, shown if it fails.
    char log_name[] = "/tmp/xharness-xvfb-XXXXXX";
    int log_fd = mkostemp(log_name, O_CLOEXEC);
    if (log_fd < 0) {
        close(ready[0]);
        close(ready[1]);
        throw std::runtime_error(std::string("Xvfb: log file: ") + std::strerror(errno));
    }
    unlink(log_name);

    // In the child the pipe's write end becomes descriptor 3.
    const char *fd_arg = "3";
    const char *args[] = {"Xvfb",    "-displayfd", fd_arg, "-screen",  "0", "1280x1024x24",
                          "-nolisten", "tcp",      "-noreset",     nullptr};
    pid_t parent = getpid();

    pid_ = fork();
    if (pid_ < 0) {
        int err = errno;
        close(ready[0]);
        close(ready[1]);
        close(log_fd);
        throw std::runtime_error(std::string("Xvfb: fork: ") + std::strerror(err));
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
        if (getppid() != parent)
            _exit(127);
        // Lift the descriptors clear of 0-3 first, so no dup2 below is a
        // no-op even if the test runner started us with stdin closed.
        int keep = fcntl(ready[1], F_DUPFD, 10);
        int log = fcntl(log_fd, F_DUPFD, 10);
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(log, 1);
        dup2(log, 2);
        dup2(keep, 3);  // the one other descriptor the server keeps
        close_range(4, ~0U, 0);
        execvp(args[0], const_cast<char *const *>(args));
        dprintf(2, "cannot run xvfb: %s\n", std::strerror(errno));
        _exit(127);
    }
    close(ready[1]);

    auto fail = [&](const std::string &why) {
        close(ready[0]);
        if (display_)
            XCloseDisplay(display_);
        display_ = nullptr;
        stop_server(pid_);
        std::string log = read_all(log_fd);
        close(log_fd);
        throw std::runtime_error("Xvfb: " + why + (log.empty() ? "" : "\n--- server output ---\n" + log));
    };

    // The server writes its display number and a newline once it accepts
    // connections; EOF means it died first.
    std::string number;
    while (number.empty() || number.back() != '\n') {
        double left = seconds_left(deadline);
        if (left <= 0)
            fail("no display number within " + std::to_string(timeout_s) + " s");
        pollfd p{ready[0], POLLIN, 0};
        int r = poll(&p, 1, int(left * 1000) + 1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        char buf[32];
        ssize_t n = read(ready[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("server exited during start-up");
        number.append(buf, size_t(n));
    }
    number.pop_back();
    name_ = ":" + number;

    while (!(display_ = XOpenDisplay(name_.c_str()))) {
        if (seconds_left(deadline) <= 0)
            fail("cannot connect to " + name_);
        usleep(10000);
    }
    int ev, err, major, minor;
    if (!XTestQueryExtension(display_, &ev, &err, &major, &minor))
        fail("server on " + name_ + " lacks the XTEST extension");

    close(ready[0]);
    close(log_fd);
}

xvfb::~xvfb()
{
    if (display_)
        XCloseDisplay(display_);
    if (pid_ > 0)
        stop_server(pid_);
}

}  // namespace xharness
