/*
 * Runs the built program as child processes under a private root folder, with an environment built
 * from scratch. Spawn forks a child whose standard input is a given descriptor and whose output
 * goes to a numbered file or to a failing target, chosen by m_output. Start pairs Spawn with a
 * pipe and returns a Running, whose Feed and Finish supply input, reap the child and read back its
 * files. RunOnTerminal instead puts the program on a pseudo-terminal and answers its prompts step
 * by step. m_runs numbers the runs, so their output files never collide.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "support/TestEnvironment.h"

namespace ov::test {
namespace {

// Retries a write interrupted by a signal and otherwise stops silently on an error or a
// zero-length write, for example when the reader has already exited and SIGPIPE is ignored.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// execve's null-terminated arrays over texts that outlive them.
struct ExecArguments {
  // argv and envp point into the member strings, so this object has to stay alive until execve.
  ExecArguments(std::vector<std::string> arguments, std::vector<std::string> environment)
      : args(std::move(arguments)), env(std::move(environment)) {
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
};

// In the child before exec: core files into `folder` up to the hard limit.
void EnableCoreDumps(const std::filesystem::path& folder) {
  // Raises the soft core limit to the hard one. The chdir makes core files land in `folder`, and
  // its failure exits with 126, which tells it apart from the 127 of a failed exec.
  rlimit limit{};
  getrlimit(RLIMIT_CORE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_CORE, &limit);
  if (chdir(folder.c_str()) != 0) _exit(126);
}

}  // namespace

// The script is always written to script.py beside `argument`, so each call overwrites the last
// one. Both paths go into the shell command in single quotes, and the script's whole standard
// output comes back.
std::string RunPython(const std::string& script, const std::filesystem::path& argument) {
  const auto scriptFile = argument.parent_path() / "script.py";
  std::ofstream(scriptFile, std::ios::binary) << script;
  const std::string command =
      std::string(OV_TEST_PYTHON3) + " '" + scriptFile.string() + "' '" + argument.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

// Retries waitpid while a signal interrupts it and returns the raw status, so callers can check
// how the process ended.
int WaitForStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A process ended by a signal gives -1 rather than an exit code.
int WaitForExit(pid_t pid) {
  const int status = WaitForStatus(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// XDG_RUNTIME_DIR is expected to be private to its owner, so run/ is restricted to owner access.
CliRunner::CliRunner(const std::filesystem::path& root) : m_root(root) {
  std::filesystem::create_directories(m_root / "data");
  std::filesystem::create_directories(m_root / "run");
  std::filesystem::permissions(m_root / "run", std::filesystem::perms::owner_all);
}

// Nothing is inherited from the test process except the sanitizer options, and those only when
// m_env does not set them itself. m_env comes last, so it adds to or replaces these defaults.
std::vector<std::string> CliRunner::Environment() const {
  std::vector<std::string> env = {"XDG_DATA_HOME=" + (m_root / "data").string(),
                                  "XDG_RUNTIME_DIR=" + (m_root / "run").string(),
                                  "HOME=" + m_root.string(), "PATH=/usr/bin:/bin"};
  for (const char* passOn : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (m_env.contains(passOn)) continue;  // set for the runs themselves
    if (const char* value = std::getenv(passOn)) env.push_back(std::string(passOn) + "=" + value);
  }
  for (const auto& [name, value] : m_env) env.push_back(name + "=" + value);
  return env;
}

pid_t CliRunner::Spawn(const std::vector<std::string>& args, int input,
                       const std::filesystem::path& out, const std::filesystem::path& err) const {
  // The argument arrays are built before fork, so the child only has to redirect and exec.
  ExecArguments exec(Argv(args), Environment());

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // No controlling terminal: the CLI must not find one to ask on.
    setsid();
    int o = -1;
    // Full turns every write into a failure, and ClosedPipe gives a pipe with no reader. Otherwise
    // output goes to the run's numbered file.
    if (m_output == Output::Full) {
      o = open("/dev/full", O_WRONLY);
    } else if (m_output == Output::ClosedPipe) {
      int ends[2];
      if (pipe(ends) != 0) _exit(126);
      close(ends[0]);
      o = ends[1];
    } else {
      o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(input, STDIN_FILENO);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    // In Closed mode, file descriptor 1 does not exist at all when the program starts.
    if (m_output == Output::Closed) close(STDOUT_FILENO);
    // As a shell starts a pipeline's programs, whatever this process ignores.
    signal(SIGPIPE, SIG_DFL);
    if (m_coreDumps) EnableCoreDumps(m_root);
    // execve does not search PATH, so Argv has to supply a path as the first argument.
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  return pid;
}

CliRunner::TerminalRun CliRunner::RunOnTerminal(const std::vector<std::string>& args,
                                                 const std::vector<TerminalStep>& steps) const {
  ExecArguments exec(Argv(args), Environment());

  int master = -1;
  // The child gets the pseudo-terminal as its controlling terminal and as all three standard
  // streams.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (m_coreDumps) EnableCoreDumps(m_root);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  TerminalRun run;
  // Reads what the terminal shows until `expect` appears after `from`, the process ends, or ten
  // seconds pass.
  auto readUntil = [&](const std::string& expect, std::size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // An empty `expect` never matches, so the loop reads until end of file or the deadline. The
    // call after the process exits uses this to drain the output.
    while (expect.empty() || run.transcript.find(expect, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd poller{master, POLLIN, 0};
      // The 100 ms poll timeout lets the deadline be checked even while the program prints
      // nothing.
      if (poll(&poller, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return false;  // EIO: the process and its terminal are gone
      run.transcript.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  };
  std::size_t from = 0;
  for (const TerminalStep& step : steps) {
    if (!readUntil(step.expect, from)) {
      // The program did not ask what was expected: it may be waiting for something else.
      kill(pid, SIGKILL);
      break;
    }
    // `from` moves past each match, so a repeated prompt has to appear again. In the terminal
    // test, the second "Token PIN: " is found only after "Token PINs do not match.".
    from = run.transcript.find(step.expect, from) + step.expect.size();
    WriteAll(master, step.reply);
  }
  run.status = WaitForStatus(pid);
  run.exitCode = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
  readUntil("", 0);
  termios settings{};
  // The terminal settings are read from the master after the child has ended. This shows whether
  // the program restored echo before it exited.
  run.echoOnAfterwards = tcgetattr(master, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
  close(master);
  return run;
}

CliRunner::Running CliRunner::Start(const std::vector<std::string>& args) const {
  int pipeFds[2];
  // O_CLOEXEC keeps the write end out of the child. Otherwise the child would hold its own input
  // open and never see end of file. dup2 clears the flag on the copy that becomes standard input.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int run = ++m_runs;
  const auto out = m_root / ("out." + std::to_string(run));
  const auto err = m_root / ("err." + std::to_string(run));
  const pid_t pid = Spawn(args, pipeFds[0], out, err);
  close(pipeFds[0]);
  return Running(pid, pipeFds[1], out, err);
}

CliRunner::Running::Running(ProcessHandle pid, InputHandle input, std::filesystem::path out,
                            std::filesystem::path err)
    : m_process(pid), m_input(input), m_out(std::move(out)), m_err(std::move(err)) {}

// Any child not yet reaped by Finish or Kill, which set m_process to -1, is killed and reaped
// here.
CliRunner::Running::~Running() {
  if (m_input >= 0) close(m_input);
  if (m_process > 0) {
    kill(m_process, SIGKILL);
    WaitForExit(m_process);
  }
}

int CliRunner::Running::Kill(int signal) {
  kill(m_process, signal);
  const int status = WaitForStatus(m_process);
  m_process = -1;
  return status;
}

// If the process had already exited on its own, waitpid reports an exit status, so the result is
// false.
bool CliRunner::Running::KillIfRunning() { return WIFSIGNALED(Kill(SIGKILL)); }

void CliRunner::Running::Feed(const std::string& input) {
  if (m_input < 0) return;
  // The child may have exited already. With SIGPIPE ignored, a write to its closed pipe fails with
  // EPIPE instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  WriteAll(m_input, input);
  // Closing the write end gives the program end of file after `input`.
  close(m_input);
  m_input = -1;
}

// The output files are read only after the exit, when they are complete.
CliResult CliRunner::Running::Finish(const std::string& input) {
  Feed(input);
  CliResult result;
  result.exitCode = WaitForExit(m_process);
  m_process = -1;
  result.out = ReadFile(m_out);
  result.err = ReadFile(m_err);
  return result;
}

}  // namespace ov::test
