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

  help->DisplayContents();
  wxHtmlWindow* page = help->GetHelpWindow()->GetHtmlWindow();
  ASSERT_TRUE(WaitFor([page] { return !page->GetOpenedPageTitle().empty(); }, 3.0));
  EXPECT_EQ(page->GetOpenedPageTitle(), "Melvane");
  EXPECT_TRUE(page->GetOpenedPage().EndsWith("#zip:index.html")) << page->GetOpenedPage();
  EXPECT_FALSE(SaveScreenshot(help->GetFrame(), "help_book").empty());
  help->GetFrame()->Close(true);
  Settle(0.05);
}

}  // namespace
