// Entry of every test program. The programs under test choose their language
// from the environment, and window tests need a display: both are fixed here,
// so that a test program gives the same results whether the test script, a
// bare ctest or a developer starts it.

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::setenv("LANG", "C.UTF-8", 1);
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ::unsetenv(name);
#ifdef PROJECT_GUI_TEST
  // A display the developer chose is kept; without one the windows draw offscreen.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
