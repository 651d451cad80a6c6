// Child processes under test: spawning with a chosen argv and environment,
// capturing their output, waiting for and killing them, and saying what
// became of them. Also the small timing helpers the rest of the harness uses.
#include "xharness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace xharness {

namespace {

using clock = std::chrono::steady_clock;

clock::time_point after(double seconds)
{
    return clock::now() +
           std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
}

// Follows the shells' habit: a child killed by SIGKILL gives 137. An ordinary exit with 137 looks
// the same, which is why reap also keeps the raw status for describe.
int decode_status(int status)
{
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace

void sleep_s(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

char process_state(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The state follows the command's name, in parentheses.
    const size_t name_end = line.rfind(')');
    // The last parenthesis is sought because the name may hold some itself: "12 (a) b) S 1" gives
    // S. The line stays empty when there is no such process, and the result is 0. A child that has
    // ended but is not yet reaped still has a state, Z.
    return name_end == std::string::npos || name_end + 2 >= line.size() ? 0 : line[name_end + 2];
}

// The condition is tried before the clock is read, so it runs at least once even with a timeout of
// 0, and once more after the last sleep. The wait can overrun by one poll and the time the
// condition takes.
bool wait_until(const std::function<bool()> &condition, double timeout_s, double poll_s)
{
    auto deadline = after(timeout_s);
    for (;;) {
        if (condition())
            return true;
        if (clock::now() >= deadline)
            return false;
        sleep_s(poll_s);
    }
}

child_process::child_process(const std::string &exe, const std::vector<std::string> &argv,
                 std::optional<std::string> display,
                 const std::vector<std::pair<std::string, std::string>> &env)
{
    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> env_strings;
    // Names set anew below are left out of the inherited ones, so they do not appear twice.
    // DISPLAY is always left out: with no `display`, the child has none unless `env` names it.
    auto overridden = [&](const char *entry) {
        auto is = [&](const std::string &name) {
            // The '=' must follow at once, so that HOME does not match HOMEDIR=x.
            return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
        };
        if (is("DISPLAY"))
            return true;
        for (const auto &kv : env)
            if (is(kv.first))
                return true;
        return false;
    };
    for (char **e = environ; *e; ++e)
        if (!overridden(*e))
            env_strings.push_back(*e);
    if (display)
        env_strings.push_back("DISPLAY=" + *display);
    for (const auto &kv : env)
        env_strings.push_back(kv.first + "=" + kv.second);

    // These hold pointers into env_strings and argv_copy, so neither may grow or go away before
    // execve.
    std::vector<char *> envp, args;
    for (auto &s : env_strings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto &s : argv_copy)
        args.push_back(s.data());
    args.push_back(nullptr);

    char out_name[] = "/tmp/xharness-output-XXXXXX";
    // A file, unlike a pipe, never fills up and blocks a child whose output nobody reads yet, and
    // it can be read again after the exit.
    output_fd_ = mkostemp(out_name, O_CLOEXEC);
    if (output_fd_ < 0)
        throw std::runtime_error(std::string("Process: output file: ") + std::strerror(errno));
    // The name goes at once; the file itself lives until the last descriptor on it is closed.
    unlink(out_name);

    // Tells the parent whether execve worked: closed on success, errno on failure.
    int exec_pipe[2];
    if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
        close(output_fd_);
        throw std::runtime_error(std::string("Process: pipe: ") + std::strerror(errno));
    }

    pid_t parent = getpid();
    started_ = clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        int err = errno;
        close(exec_pipe[0]);
        close(exec_pipe[1]);
        close(output_fd_);
        throw std::runtime_error(std::string("Process: fork: ") + std::strerror(err));
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid tells of that.
        if (getppid() != parent)
            _exit(127);
        // Copies from 10 upwards keep clear of 0, 1 and 2, which the dup2 calls overwrite; the
        // originals could sit there if the test itself was started with those closed.
        int out = fcntl(output_fd_, F_DUPFD, 10);
        int report = fcntl(exec_pipe[1], F_DUPFD_CLOEXEC, 10);
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out, 1);
        dup2(out, 2);
        // Marks the descriptors instead of closing them, so `report` can still carry errno if
        // execve fails, while a program that does start inherits only 0, 1 and 2.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execve(exe.c_str(), args.data(), envp.data());
        int err = errno;
        ssize_t ignored = write(report, &err, sizeof err);
        (void)ignored;
        _exit(127);
    }

    // While the parent held this end open, the read below would never see the pipe close.
    close(exec_pipe[1]);
    int err = 0;
    ssize_t n;
    do
        n = read(exec_pipe[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(exec_pipe[0]);
    // A successful execve closes the pipe and the read returns 0. A whole int means failure, and
    // the child is then reaped here, because the destructor will not run.
    if (n == ssize_t(sizeof err)) {
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        close(output_fd_);
        output_fd_ = -1;
        throw std::runtime_error("Process: cannot run " + exe + ": " + std::strerror(err));
    }
}

child_process::~child_process()
{
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        // Waits for the killed child, so that no zombie is left behind.
        reap(true);
    }
    if (output_fd_ >= 0)
        close(output_fd_);
}

// Records the end of the child once; later calls answer from status_ without another waitpid,
// which would find no such child. Without `block` it returns false while the child still runs.
bool child_process::reap(bool block)
{
    if (status_)
        return true;
    int status = 0;
    pid_t r;
    do
        r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r != pid_)
        return false;
    wait_status_ = status;
    status_ = decode_status(status);
    return true;
}

bool child_process::running()
{
    return !reap(false);
}

// Giving up leaves the child running, so the caller can wait again or send it a signal.
std::optional<int> child_process::wait_exit(double timeout_s)
{
    auto deadline = after(timeout_s);
    while (!reap(false)) {
        if (clock::now() >= deadline)
            return std::nullopt;
        sleep_s(0.005);
    }
    return status_;
}

void child_process::send_signal(int sig)
{
    // Until it is reaped an ended child keeps its pid, so the signal cannot reach another process;
    // afterwards the number may be reused.
    if (!status_)
        kill(pid_, sig);
}

std::string child_process::describe(int tail_lines)
{
    std::string what;
    char text[96];
    if (!reap(false)) {
        const double s = std::chrono::duration<double>(clock::now() - started_).count();
        std::snprintf(text, sizeof text, "still running %.1f s after it started", s);
        what = text;
    } else if (WIFSIGNALED(wait_status_)) {
        const int sig = WTERMSIG(wait_status_);
        what = "killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
        if (WCOREDUMP(wait_status_))
            what += ", core dumped";
    } else {
        what = "exited with status " + std::to_string(*status_);
    }

    const std::string out = output();
    if (out.empty())
        return what + "; it wrote nothing";
    // Where its last tail_lines lines begin (a final newline ends the last).
    size_t begin = out.size() - (out.back() == '\n' ? 1 : 0);
    // Each round steps back over one newline. For "a\nb\nc\n" and 2 lines, begin goes from 5 to 3
    // to 1, and the text from 2 on is "b\nc\n". A tail_lines below 1 counts as 1.
    for (int lines = 0; lines < std::max(1, tail_lines); ++lines) {
        // At 0 there is nothing further back, and begin - 1 would wrap round and search the whole
        // text again.
        const size_t newline = begin == 0 ? std::string::npos : out.rfind('\n', begin - 1);
        if (newline == std::string::npos)
            return what + "; its output:\n" + out;
        begin = newline;
    }
    return what + "; the end of its output:\n" + out.substr(begin + 1);
}

std::string child_process::output() const
{
    std::string out;
    char buf[4096];
    off_t at = 0;
    ssize_t n;
    // The child's stdout and stderr share this descriptor's file offset, so a plain read or seek
    // would move the place where the child writes next. pread leaves it alone.
    while ((n = pread(output_fd_, buf, sizeof buf, at)) > 0) {
        out.append(buf, size_t(n));
        at += n;
    }
    return out;
}

std::string program_path(const char *variable, const char *built) {
    const char *given = std::getenv(variable);
    // A variable that is set but empty counts as not set.
    return given && *given ? given : built;
}

}  // namespace xharness
