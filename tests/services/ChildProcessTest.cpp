/*
 * Runs real system programs through ChildProcess and checks argument passing, exit codes, the
 * output limit and early termination. The programs are looked up in PATH, so these tests need the
 * usual Unix tools.
 */
#include "platform/plugin/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "ServicesTestSupport.h"

namespace {

using engine::ChildProcess;
using engine::ProcessResult;

TEST(ChildProcessTest, ArgumentsReachTheProgramUntouchedByAnyShell) {
  servicestest::TempDir dir;
  const std::string marker = (dir.path / "made").string();
  // If a shell read this text, the substitutions or the redirection would create the marker file,
  // whose absence is checked below.
  const std::string hostile = "$(touch " + marker + "); `touch " + marker + "` | ; & > " + marker;
  ChildProcess p;
  ProcessResult r = p.Run({"printf", "%s\\n", hostile});
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, hostile + "\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ChildProcessTest, ReportsMissingProgramsAndExitCodes) {
  ChildProcess p;
  ProcessResult missing = p.Run({"tovo-no-such-program-here"});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.error.empty());
  EXPECT_EQ(p.Run({"false"}).exitCode, 1);
  EXPECT_EQ(p.Run({"true"}).exitCode, 0);
  EXPECT_FALSE(p.Run({}).started);
  EXPECT_TRUE(ChildProcess::FindInPath("tovo-no-such-program-here").empty());
  EXPECT_FALSE(ChildProcess::FindInPath("sh").empty());
}

TEST(ChildProcessTest, OutputIsCappedAndTerminateEndsAWaitingProgram) {
  ChildProcess p;
  // The second argument limits the bytes kept: 1000 of the 100000 written.
  ProcessResult big = p.Run({"head", "-c", "100000", "/dev/zero"}, 1000);
  EXPECT_EQ(big.exitCode, 0) << "the rest is read and dropped, so the program is never stuck";
  EXPECT_EQ(big.output.size(), 1000u);

  ChildProcess waiting;
  ProcessResult r;
  std::thread t([&] { r = waiting.Run({"sleep", "30"}); });
  // Give it a moment to start, then end it; the join proves Run returned early.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  waiting.Terminate();
  t.join();
  // Either order of the two threads is accepted: Terminate may signal a running program or come
  // before Run has started one. Reading r is free of a race only after the join.
  EXPECT_TRUE(r.signalled || !r.started);
  EXPECT_FALSE(waiting.Run({"true"}).started) << "nothing starts after Terminate";
}

}  // namespace
