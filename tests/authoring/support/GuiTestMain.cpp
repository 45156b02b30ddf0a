// Entry of the GUI test program: the toolkit starts once per process, with the
// program's application object, unless the tests are only being listed. A
// failed check of the toolkit fails the test instead of opening a dialog
// that nobody answers.
#include <gtest/gtest.h>
#include <wx/init.h>

#include "frame/AuthoringApp.h"

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit check failed in " << function.utf8_str() << ": "
                                        << condition.utf8_str() << " " << message.utf8_str();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // The windows are tested in the environment the program sets itself.
  AuthoringApp::SetProgramEnvironment();
  wxApp::SetInstance(new AuthoringApp);
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "the toolkit did not start (no display?)\n");
    return 1;
  }
  wxSetAssertHandler(FailOnAssert);
  const int status = RUN_ALL_TESTS();
  wxEntryCleanup();
  return status;
}
