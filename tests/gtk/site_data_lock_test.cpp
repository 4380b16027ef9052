#include "shell/platform/gtk/app/site_data_lock.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace talmire::shell::gtk {
namespace {

class SiteDataLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "talmire-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string folder_;
};

TEST_F(SiteDataLockTest, OneHolderAtATime) {
  std::optional<SiteDataLock> first;
  {
    auto taken = SiteDataLock::take(folder_, "TALMIRE");
    ASSERT_TRUE(taken) << taken.error().description;
    first.emplace(std::move(*taken));
  }
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder_) / kSiteDataLockName));
  // Another open of the file, as another process would make, is refused.
  const auto second = SiteDataLock::take(folder_, "TALMIRE");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().description, "TALMIRE is already running: its site data in " + folder_ +
                                            " is in use by another instance");
  first.reset();
  EXPECT_TRUE(SiteDataLock::take(folder_, "TALMIRE"));
}

TEST_F(SiteDataLockTest, AChildStartedMeanwhileDoesNotKeepTheLock) {
  std::optional<SiteDataLock> lock;
  {
    auto taken = SiteDataLock::take(folder_, "TALMIRE");
    ASSERT_TRUE(taken) << taken.error().description;
    lock.emplace(std::move(*taken));
  }
  // posix_spawn closes only descriptors marked close-on-exec.
  pid_t child = 0;
  char sleep_path[] = "/bin/sleep";
  char seconds[] = "60";
  char* argv[] = {sleep_path, seconds, nullptr};
  ASSERT_EQ(::posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
  lock.reset();
  const auto again = SiteDataLock::take(folder_, "TALMIRE");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(again) << again.error().description;
}

TEST_F(SiteDataLockTest, AFolderThatIsNotThereIsAnError) {
  const auto taken = SiteDataLock::take(folder_ + "/missing", "TALMIRE");
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().description.find("cannot open the lock file"), std::string::npos);
}

}  // namespace
}  // namespace talmire::shell::gtk
