#include "tests/unit/http/support/test_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace orvel::test {
namespace {

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "test server: %s\n", why.c_str());
  std::abort();
}

pid_t spawn(const std::vector<std::string>& argv, int in_fd, int out_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0) posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  if (out_fd >= 0 && in_fd < 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

LocalServer::LocalServer(std::optional<Tls> tls, Mode mode) : tls_(tls.has_value()) {
  std::vector<std::string> argv{ORVEL_PYTHON3, ORVEL_TEST_SERVER_SCRIPT};
  if (mode == Mode::Proxy) argv.push_back("--proxy");
  if (mode == Mode::Hello) argv.push_back("--hello");
  if (tls) argv.insert(argv.end(), {"--tls", tls->cert, tls->key});
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) die("pipe");
  pid_ = spawn(argv, in[0], out[1]);
  close(in[0]);
  close(out[1]);
  if (pid_ < 0) die("cannot start " + argv[0]);
  stdin_ = in[1];
  stdout_ = out[0];
  std::string line = next_line();
  if (line.rfind("PORT ", 0) != 0) die("no port from the server: " + line);
  port_ = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
}

std::string LocalServer::next_line() {
  std::string line;
  char c;
  while (read(stdout_, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

LocalServer::~LocalServer() {
  if (stdin_ >= 0) close(stdin_);
  if (stdout_ >= 0) close(stdout_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::string LocalServer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

int run_program(const std::vector<std::string>& argv) {
  int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = spawn(argv, -1, devnull);
  if (devnull >= 0) close(devnull);
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

LocalServer::Tls make_test_certificate() {
  static TempDir dir;  // one certificate per test program
  LocalServer::Tls tls{dir.file("cert.pem"), dir.file("key.pem")};
  if (exists(tls.cert)) return tls;
  int rc = run_program({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", tls.key, "-out",
                        tls.cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                        "subjectAltName=IP:127.0.0.1", "-batch"});
  if (rc != 0) die("openssl could not make a certificate");
  return tls;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orvel-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) die("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace orvel::test
