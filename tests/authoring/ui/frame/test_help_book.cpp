// The help book as the program opens it: the zipped pages with their
// contents and index, shown in the help window.
#include <gtest/gtest.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>

#include <set>

#include "Screenshot.h"
#include "WindowTestKit.h"
#include "frame/HelpBook.h"

namespace {

TEST(HelpBook, TheBuiltBookShowsItsContentsIndexAndPages) {
  std::unique_ptr<wxHtmlHelpController> help = OpenHelpBook(MELVANE_HELP_BOOK);
  wxHtmlHelpData* data = help->GetHelpData();
  ASSERT_EQ(data->GetBookRecArray().size(), 1u) << "the book was read";
  std::set<wxString> pages;
  const wxHtmlHelpDataItems& contents = data->GetContentsArray();
  for (size_t i = 0; i < contents.size(); ++i) pages.insert(contents[i].page);
  EXPECT_EQ(pages, (std::set<wxString>{"index.html", "views.html", "editor.html", "convertor.html",
                                       "preferences.html"}));
  EXPECT_GE(data->GetIndexArray().size(), 5u);

  // The frame is first shown laid out: no widget of it is given a size
  // below its own, which the toolkit would print.
  testing::internal::CaptureStderr();
  help->DisplayContents();
  wxHtmlWindow* page = help->GetHelpWindow()->GetHtmlWindow();
  const bool shown = WaitFor([page] { return !page->GetOpenedPageTitle().empty(); }, 3.0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(shown);
  EXPECT_EQ(page->GetOpenedPageTitle(), "Melvane");
  EXPECT_TRUE(page->GetOpenedPage().EndsWith("#zip:index.html")) << page->GetOpenedPage();
  EXPECT_FALSE(SaveScreenshot(help->GetFrame(), "help_book").empty());
  help->GetFrame()->Close(true);
  Settle(0.05);
}

}  // namespace
