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
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Child processes and the patience used to wait for them meet in one loop: a wait polls a
// condition or tries to reap the child, asks whether to give up, then sleeps briefly. The deadline
// kind of wait gives up by the clock, while the patience kind samples /proc to tell a program that
// is working, asleep or spinning from one that has ended. Each child that started successfully is
// also entered in a shared list, so a failure message can mention those that died or whose file
// changed. Reaping stores the status once, and later questions about the child are answered from
// that stored result.
extern char **environ;

namespace xharness {

namespace {

using clock = std::chrono::steady_clock;

// The cast is needed because a floating-point duration does not convert implicitly to the clock's
// integer ticks.
clock::time_point after(double seconds)
{
    return clock::now() +
           std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
}

// Folds both kinds of ending into one number, as shells do: exit status 3 stays 3, and death by
// signal 9 becomes 137. An exit with status 137 looks the same here, which is why describe() works
// from the raw wait status.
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

// Returns 0 when the stat file cannot be read, since the line then stays empty and has no
// parenthesis.
char process_state(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The state follows the command's name, in parentheses.
    const size_t name_end = line.rfind(')');
    // Searching from the right copes with a name that contains ')': in "42 (a) b) S 1" the last
    // one is found, and two characters further on is S.
    return name_end == std::string::npos || name_end + 2 >= line.size() ? 0 : line[name_end + 2];
}

namespace {

// The fields of a /proc stat line after the command's name, in parentheses
// (the name may hold spaces and parentheses of its own): the state first.
std::string stat_after_name(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    const size_t name_end = line.rfind(')');
    return name_end == std::string::npos || name_end + 2 >= line.size() ? "" : line.substr(name_end + 2);
}

// utime and stime, in clock ticks: the 12th and 13th fields after the name.
double stat_cpu_seconds(const std::string &fields)
{
    std::istringstream in(fields);
    std::string field;
    unsigned long long ticks = 0;
    // Index 0 is the state, so indexes 11 and 12 are the two tick counts. With 100 ticks to the
    // second, 150 and 50 add up to 2.0 s.
    for (int i = 0; i < 13 && in >> field; ++i)
        if (i >= 11)
            ticks += std::strtoull(field.c_str(), nullptr, 10);
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

// Gives -1 when the stat line cannot be read, so that callers can tell a vanished process from one
// that has used no time yet.
double cpu_seconds(pid_t pid)
{
    const std::string fields = stat_after_name("/proc/" + std::to_string(pid) + "/stat");
    return fields.empty() ? -1 : stat_cpu_seconds(fields);
}

namespace {

// What $XHARNESS_PATIENCE_CPU_S asks for, where it is lower than `cpu_s`.
double cpu_budget(double cpu_s)
{
    const char *given = std::getenv("XHARNESS_PATIENCE_CPU_S");
    const double cap = given && *given ? std::strtod(given, nullptr) : 0;
    // The variable can only lower a budget: a cap of 5 turns 20 into 5 but leaves 2 alone. Unset,
    // empty, non-numeric, zero and negative values change nothing.
    return cap > 0 ? std::min(cpu_s, cap) : cpu_s;
}

// The processor time of `pid`'s threads, in seconds, where the kernel keeps
// it (schedstat): it moves with every burst, where the process's ticks move
// only every 10 ms or so. `active` is set when one of them is running,
// runnable or in the kernel's hands (D).
double thread_seconds(pid_t pid, bool *active)
{
    double out = 0;
    // With an error code the iterator does not throw when the directory cannot be opened; the loop
    // then runs zero times and the result is 0.
    std::error_code ec;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    for (const auto &task : std::filesystem::directory_iterator(base, ec)) {
        const std::string state = stat_after_name(task.path().string() + "/stat");
        if (active && !state.empty() && (state[0] == 'R' || state[0] == 'D'))
            *active = true;
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns)
            out += double(ns) * 1e-9;
    }
    return out;
}

// Less than this much of the others' processor time between two samples is
// the end of an answer to the test, not work for the program. (An X server
// idle but for the test's polls was seen to use none at all between them,
// and 0.4 to 0.7 ms in each look at a 400x400 area.)
constexpr double answer_tail_s = 0.0001;

}  // namespace

// Processor time is counted from here, not from the program's start, so one program can be waited
// for repeatedly with a fresh budget each time. The max turns the -1 of an unreadable process into
// 0.
patience::patience(pid_t pid, std::vector<pid_t> others, double cpu_s, double asleep_s, double ceiling_s)
    : pid_(pid), others_(std::move(others)), cpu_s_(cpu_budget(cpu_s)), asleep_s_(asleep_s),
      ceiling_s_(ceiling_s), cpu_at_start_(std::max(0.0, cpu_seconds(pid))), last_(take()),
      asleep_since_(clock::now()), started_(clock::now())
{
}

double patience::others_cpu() const
{
    double out = 0;
    for (pid_t pid : others_)
        out += thread_seconds(pid, nullptr);
    return out;
}

patience::sample patience::take() const
{
    sample out;
    const std::string fields = stat_after_name("/proc/" + std::to_string(pid_) + "/stat");
    // The sum counts the same work from two sources, so it is no measure of time used. It serves
    // only to be compared with the previous sample, where a change in either source shows
    // activity.
    if (!fields.empty())
        out.cpu = stat_cpu_seconds(fields) + thread_seconds(pid_, &out.active);
    out.others = others_cpu();
    return out;
}

// Conditions should be evaluated through here: whatever the other processes spend during the
// request is added to polled_, and exhausted() subtracts it so that the test's own questions do
// not pass for progress.
bool patience::poll(const std::function<bool()> &request)
{
    const double before = others_cpu();
    const bool result = request();
    polled_ += std::max(0.0, others_cpu() - before);
    return result;
}

bool patience::exhausted()
{
    // The verdict is final: once a reason is recorded, later calls return true without sampling
    // again, and why() keeps the first reason.
    if (!why_.empty())
        return true;
    char text[300];
    const char state = process_state(pid_);
    const double cpu = cpu_seconds(pid_);
    const double waited = std::chrono::duration<double>(clock::now() - started_).count();
    // This comes before the budget checks because cpu may be -1 here, which would make the
    // subtraction below meaningless. A zombie counts as ended although its stat file can still be
    // read.
    if (state == 0 || state == 'Z' || state == 'X' || cpu < 0) {
        std::snprintf(text, sizeof text, "it ended, %.1f s into the wait", waited);
        why_ = text;
        ended_ = true;
        return true;
    }
    if (cpu - cpu_at_start_ >= cpu_s_) {
        std::snprintf(text, sizeof text,
                      "stuck: it used %.1f s of processor time without getting there, %.1f s into the wait: "
                      "it is going round in circles",
                      cpu - cpu_at_start_, waited);
        why_ = text;
        return true;
    }
    if (waited >= ceiling_s_) {
        std::snprintf(text, sizeof text,
                      "stuck: not there after %.1f s of the clock, the most any wait lasts, with %.1f s of "
                      "processor time used",
                      waited, cpu - cpu_at_start_);
        why_ = text;
        return true;
    }
    const sample now = take();
    // The others' time since the last sample, less what polling cost. If they went from 2.0000 to
    // 2.0006 s and polling took 0.0006 s, the result is 0 and the sleep timer runs on; at 2.0010 s
    // it is 0.0004, above the threshold, and the timer restarts.
    const double for_it = (now.others - polled_) - (last_.others - polled_last_);
    if (now.active || now.cpu != last_.cpu || for_it >= answer_tail_s)
        asleep_since_ = clock::now();
    // Both values must advance together, as the next difference pairs the others' time with the
    // polling cost at the same moment.
    last_ = now;
    polled_last_ = polled_;
    const double asleep = std::chrono::duration<double>(clock::now() - asleep_since_).count();
    if (asleep >= asleep_s_) {
        std::snprintf(text, sizeof text,
                      "stuck: it sat asleep for %.1f s using no processor time%s (%.1f s of it in the %.1f s "
                      "of the wait): it waits for something that does not come",
                      asleep,
                      others_.empty() ? "" : ", and its X server did nothing for it but answer the test",
                      cpu - cpu_at_start_, waited);
        why_ = text;
        return true;
    }
    return false;
}

std::string patience::why() const
{
    return why_.empty() ? "it was still getting on" : why_;
}

bool wait_until(const std::function<bool()> &condition, patience &p, double poll_s)
{
    for (;;) {
        if (p.poll(condition))
            return true;
        if (p.exhausted())
            return p.poll(condition);
        sleep_s(poll_s);
    }
}

bool wait_until(const std::function<bool()> &condition, double timeout_s, double poll_s)
{
    auto deadline = after(timeout_s);
    for (;;) {
        if (condition())
            return true;
        // Tested after the condition, so even a timeout of zero evaluates it once.
        if (clock::now() >= deadline)
            return false;
        sleep_s(poll_s);
    }
}

namespace {

// Every child_process alive in this program, for lost_processes(). Never
// freed: a static child_process may outlive any static of this file.
std::vector<child_process *> &children()
{
    static auto *all = new std::vector<child_process *>;
    return *all;
}

}  // namespace

// Asking has a side effect: lost() reaps a child that has ended, so its status is stored from then
// on.
std::vector<lost_process> lost_processes()
{
    std::vector<lost_process> out;
    for (child_process *c : children())
        if (c->lost())
            out.push_back({c->pid(), "lost: " + c->exe() + " (pid " + std::to_string(c->pid()) + "), " + c->describe(10)});
    return out;
}

std::string with_lost_processes(const std::string &message)
{
    std::string out = message;
    for (const lost_process &l : lost_processes())
        out += "\n" + l.what;
    return out;
}

child_process::child_process(const std::string &exe, const std::vector<std::string> &argv,
                 std::optional<std::string> display,
                 const std::vector<std::pair<std::string, std::string>> &env)
{
    // Everything the child needs is built before fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> env_strings;
    // Requires '=' right after the name, so overriding PATH leaves PATHX=1 alone. DISPLAY is
    // dropped in every case: without a display argument the child gets none, unless env supplies
    // one.
    auto overridden = [&](const char *entry) {
        auto is = [&](const std::string &name) {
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

    // These arrays point into the strings' own storage, so env_strings must be complete by now; a
    // later push_back could move the strings and leave the pointers dangling.
    std::vector<char *> envp, args;
    for (auto &s : env_strings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto &s : argv_copy)
        args.push_back(s.data());
    args.push_back(nullptr);

    // A file rather than a pipe, so the child cannot block on a full buffer when nobody reads.
    // Unlinked at once, it lasts as long as a descriptor to it is open.
    char out_name[] = "/tmp/xharness-output-XXXXXX";
    output_fd_ = mkostemp(out_name, O_CLOEXEC);
    if (output_fd_ < 0)
        throw std::runtime_error(std::string("Process: output file: ") + std::strerror(errno));
    unlink(out_name);

    // Tells the parent whether execve worked: closed on success, errno on failure.
    int exec_pipe[2];
    if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
        close(output_fd_);
        throw std::runtime_error(std::string("Process: pipe: ") + std::strerror(errno));
    }

    exe_ = exe;
    exe_id_ = identify(exe);
    // Taken before the fork so that the child can compare it with getppid().
    pid_t parent = getpid();
    started_ = clock::now();
    pid_ = fork();
    if (pid_ < 0) {
        // Saved first, because the close calls may overwrite errno.
        int err = errno;
        close(exec_pipe[0]);
        close(exec_pipe[1]);
        close(output_fd_);
        throw std::runtime_error(std::string("Process: fork: ") + std::strerror(err));
    }
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
        // The death signal covers only a parent that dies after the prctl call. If it died
        // earlier, the child already has another parent, and this check catches that.
        if (getppid() != parent)
            _exit(127);
        // Copies numbered 10 or higher cannot be overwritten by the dup2 calls onto 0 to 2, even
        // if the test itself was started with those descriptors closed.
        int out = fcntl(output_fd_, F_DUPFD, 10);
        int report = fcntl(exec_pipe[1], F_DUPFD_CLOEXEC, 10);
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out, 1);
        dup2(out, 2);
        // Marks the descriptors instead of closing them, so that report still works if execve
        // fails, while a successful execve closes everything from 3 up.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execve(exe.c_str(), args.data(), envp.data());
        int err = errno;
        ssize_t ignored = write(report, &err, sizeof err);
        (void)ignored;
        _exit(127);
    }

    // The parent's copy of the write end must go before the read, or end of file would never
    // arrive after a successful execve.
    close(exec_pipe[1]);
    int err = 0;
    ssize_t n;
    do
        n = read(exec_pipe[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(exec_pipe[0]);
    // A full int means execve failed. The child is reaped and the file closed here because a
    // destructor does not run for an object whose constructor throws.
    if (n == ssize_t(sizeof err)) {
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        close(output_fd_);
        output_fd_ = -1;
        throw std::runtime_error("Process: cannot run " + exe + ": " + std::strerror(err));
    }
    // Registered last, so a constructor that throws leaves no dangling pointer in the list.
    children().push_back(this);
}

child_process::~child_process()
{
    std::vector<child_process *> &all = children();
    // Removed before anything else is torn down, so that lost_processes() cannot reach a dead
    // object.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        // Blocks until the killed child is collected, so that no zombie remains.
        reap(true);
    }
    if (output_fd_ >= 0)
        close(output_fd_);
}

bool child_process::reap(bool block)
{
    // A pid may be reused once it has been reaped, so waitpid must not be called for it again.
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

std::optional<int> child_process::wait_exit(double timeout_s)
{
    auto deadline = after(timeout_s);
    while (!reap(false)) {
        if (clock::now() >= deadline)
            return std::nullopt;
        sleep_s(0.005);
    }
    // Marks the ending as expected, so lost() does not report it.
    awaited_ = true;
    return status_;
}

std::optional<int> child_process::wait_exit(patience &p)
{
    while (!reap(false)) {
        // A program whose main thread has ended can be reaped once its
        // other threads have: they are ending.
        if (p.exhausted()) {
            // Blocks only if patience saw the process end; for one judged stuck, a blocking wait
            // might never return, so it gets one last non-blocking try.
            awaited_ = reap(p.ended());
            return awaited_ ? status_ : std::nullopt;
        }
        sleep_s(0.005);
    }
    awaited_ = true;
    return status_;
}

// True for a child that ended without a signal from the test or a successful wait_exit, and for
// one whose executable has vanished or changed. The file check is skipped if the file could not be
// identified at the start.
bool child_process::lost()
{
    if (reap(false) && !signalled_ && !awaited_)
        return true;
    const std::optional<file_id> now = identify(exe_);
    return exe_id_ && !(now && *now == *exe_id_);
}

void child_process::send_signal(int sig)
{
    // Signal 0 only probes, and stop and continue do not end a process, so none of them may excuse
    // a later death. The status check keeps signals from reaching a reused pid.
    if (!status_ && kill(pid_, sig) == 0 && sig != 0 && sig != SIGSTOP && sig != SIGCONT)
        signalled_ = sig;
}

std::optional<child_process::file_id> child_process::identify(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Device and inode reveal a file replaced by another, and the modification time one rewritten
    // in place.
    return file_id{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                   static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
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
    if (signalled_)
        what += std::string(" (the test sent it signal ") + std::to_string(signalled_) + ", " +
                strsignal(signalled_) + ")";
    const std::optional<file_id> now = identify(exe_);
    if (exe_id_ && !now)
        what += "; its file " + exe_ + " is gone since it started";
    else if (exe_id_ && !(*now == *exe_id_))
        what += "; its file " + exe_ + " was replaced since it started";

    const std::string out = output();
    if (out.empty())
        return what + "; it wrote nothing";
    // Where its last tail_lines lines begin (a final newline ends the last).
    size_t begin = out.size() - (out.back() == '\n' ? 1 : 0);
    // Each pass steps back over one newline. For "a\nb\nc\n" and two lines, begin goes from 5 to 3
    // to 1, and the text from 2 on is "b\nc\n". Asking for three finds no further newline and
    // returns the whole output.
    for (int lines = 0; lines < std::max(1, tail_lines); ++lines) {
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
    // The child's descriptors share this file's offset, so reading must not move it. pread takes
    // its own position, which also lets each call start from the beginning while the child is
    // still writing.
    while ((n = pread(output_fd_, buf, sizeof buf, at)) > 0) {
        out.append(buf, size_t(n));
        at += n;
    }
    return out;
}

std::string program_path(const char *variable, const char *built) {
    const char *given = std::getenv(variable);
    // A variable that is set but empty counts as unset.
    return given && *given ? given : built;
}

}  // namespace xharness
