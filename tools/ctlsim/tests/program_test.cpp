// The command-line program: announces its transports, serves, stops on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "requests.h"
#include "sim_fixture.h"

namespace ctlsim::test {
namespace {

TEST(Program, ServesUdpUntilTerminated) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // The child writes its standard output into the pipe and is started with UDP port 0. The parent
  // learns the real port from the first line the program prints.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    const std::string scenario = std::string(CTLSIM_SCENARIO_DIR) + "/basic.json";
    execl(CTLSIM_PROGRAM, "ctlsim", "--scenario", scenario.c_str(), "--udp", "0", static_cast<char*>(nullptr));
    // This runs only when execl fails. _exit leaves without running exit handlers or flushing
    // stdio buffers inherited from the test process.
    _exit(127);
  }
  // Closing the parent's write end lets fgets see end of file if the child dies without printing,
  // instead of blocking.
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  unsigned port = 0;
  ASSERT_EQ(sscanf(line, "udp 127.0.0.1:%u", &port), 1) << line;

  TestClient client(Transport::kUdp, static_cast<uint16_t>(port), kSerial);
  ASSERT_TRUE(client.ok());
  // A version request gets an 11-byte reply.
  EXPECT_EQ(client.Exchange(ReqVersion()).size(), 11u);

  // SIGTERM has to end the program normally with exit status 0.
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fclose(f);
}

TEST(Program, RefusesBadArguments) {
  // 99999 does not fit a 16-bit port, so the program has to exit with status 2. system returns a
  // wait status, hence WIFEXITED.
  const std::string cmd = std::string(CTLSIM_PROGRAM) + " --udp 99999 >/dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 2);
}

}  // namespace
}  // namespace ctlsim::test
