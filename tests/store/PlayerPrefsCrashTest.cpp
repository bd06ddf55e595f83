/*
 * Kills a child process while it writes preferences, then reopens the store in the parent to see
 * what survived. The first test repeats this on one folder: the child saves numbered rounds and
 * reports each through a pipe, and the parent checks that the store holds exactly one whole round.
 * The second test kills the child at a known point, between a save and the changes after it.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "platform/store/PlayerPrefs.h"

namespace {

using engine::PlayerPrefs;

constexpr int kKeys = 120;

std::string IntKey(int i) { return "count " + std::to_string(i); }
std::string TextKey(int i) { return "text " + std::to_string(i); }
// The text carries both round and key, so a value left from another round or stored under the
// wrong key fails the comparison.
std::string TextFor(int round, int i) {
  return std::to_string(round) + "/" + std::to_string(i) + std::string(100, '.');
}

void WriteAll(int fd, const void* data, size_t size) {
  // _exit ends the child without running the exit handlers and buffered output it inherited from
  // the test process.
  if (write(fd, data, size) != static_cast<ssize_t>(size)) _exit(3);
}

// Runs in the child until it is killed: every Save() stores one whole round, after
// which the round's number goes to the parent.
[[noreturn]] void WriteRoundsForever(const std::filesystem::path& dir, int ackFd) {
  if (!PlayerPrefs::Open(dir)) _exit(2);
  for (int round = PlayerPrefs::GetInt("round") + 1;; ++round) {
    for (int i = 0; i < kKeys; ++i) {
      PlayerPrefs::SetInt(IntKey(i), round);
      PlayerPrefs::SetString(TextKey(i), TextFor(round, i));
    }
    // Alternate a deletion so that removals are part of the rounds too.
    if (round % 2 == 0) {
      PlayerPrefs::DeleteKey("odd round");
    } else {
      PlayerPrefs::SetInt("odd round", round);
    }
    PlayerPrefs::SetInt("round", round);
    PlayerPrefs::Save();
    WriteAll(ackFd, &round, sizeof round);
  }
}

// The last round number the child reported before it died.
int ReadLastAck(int fd) {
  // Reports still in the pipe outlive the child. The loop ends at end of file, which comes only
  // once every write end is closed, so the parent must close its own first. Stays 0 if no round
  // was reported.
  int last = 0;
  int round = 0;
  while (read(fd, &round, sizeof round) == static_cast<ssize_t>(sizeof round)) last = round;
  return last;
}

TEST(PlayerPrefsCrashTest, EverySaveCommitsWholeUnderRandomKills) {
  storetest::TempFolder folder;
  PlayerPrefs::Close();  // no connection may cross the fork
  std::mt19937 random(20240521);
  std::uniform_int_distribution<int> killAfterMicros(0, 20'000);
  int previous = 0;
  int roundsCommitted = 0;
  for (int attempt = 0; attempt < 30; ++attempt) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      WriteRoundsForever(folder.Path(), fds[1]);
    }
    close(fds[1]);
    usleep(static_cast<useconds_t>(killAfterMicros(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;
    const int acked = ReadLastAck(fds[0]);
    close(fds[0]);

    storetest::LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(folder.Path()));
    EXPECT_FALSE(log.Contains("damaged"));
    const int round = PlayerPrefs::GetInt("round");
    // A commit may finish just before the kill and never be reported.
    EXPECT_GE(round, std::max(acked, previous)) << "attempt " << attempt;
    // The child reports a round before starting the next, so at most one commit can be unreported.
    // With previous 7 and nothing acknowledged, round may be 7 or 8; with 9 acknowledged, 9 or 10.
    EXPECT_LE(round, std::max(acked, previous) + 1) << "attempt " << attempt;
    EXPECT_EQ(PlayerPrefs::HasKey("odd round"), round % 2 == 1);
    // Round 0 means no commit has happened yet, so there are no keys to compare.
    for (int i = 0; i < kKeys && round > 0; ++i) {
      ASSERT_EQ(PlayerPrefs::GetInt(IntKey(i), -1), round) << "key " << i << " attempt " << attempt;
      ASSERT_EQ(PlayerPrefs::GetString(TextKey(i)), TextFor(round, i)) << "key " << i;
    }
    PlayerPrefs::Close();
    roundsCommitted += round - previous;
    previous = round;
  }
  // Without at least one commit over all attempts, the checks above would have proved nothing.
  EXPECT_GT(roundsCommitted, 0);
}

TEST(PlayerPrefsCrashTest, UnsavedChangesAreLostSavedOnesKept) {
  storetest::TempFolder folder;
  PlayerPrefs::Close();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    if (!PlayerPrefs::Open(folder.Path())) _exit(2);
    PlayerPrefs::SetInt("kept", 1);
    PlayerPrefs::Save();
    PlayerPrefs::SetInt("kept", 2);
    PlayerPrefs::SetString("lost", "never saved");
    // Sent after the unsaved changes, so the parent's blocking read holds back the kill until they
    // have been made.
    const char ready = 'r';
    WriteAll(fds[1], &ready, 1);
    for (;;) pause();
  }
  close(fds[1]);
  char ready = 0;
  ASSERT_EQ(read(fds[0], &ready, 1), 1);
  close(fds[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  ASSERT_TRUE(PlayerPrefs::Open(folder.Path()));
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("lost"));
  PlayerPrefs::Close();
}

}  // namespace
