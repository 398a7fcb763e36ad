#include <gtest/gtest.h>

// No application here: each case starts one in a child process, on an X
// server of its own.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
