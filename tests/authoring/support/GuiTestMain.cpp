// Entry of the GUI test program: the toolkit starts once per process, with the
// program's application object, unless the tests are only being listed.
#include <gtest/gtest.h>
#include <wx/init.h>

#include "frame/AuthoringApp.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  wxApp::SetInstance(new AuthoringApp);
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "the toolkit did not start (no display?)\n");
    return 1;
  }
  const int status = RUN_ALL_TESTS();
  wxEntryCleanup();
  return status;
}
