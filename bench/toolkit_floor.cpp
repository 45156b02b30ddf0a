// The least a window of this toolkit costs: a maximised frame with a
// splitter, a tree holding one item and an empty panel, shown, and nothing
// else. The benchmark of the program's window runs it beside the program and
// its peers, so that the table shows how much of a start or an open is the
// toolkit's own. File names on the command line are ignored.
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/treectrl.h>
#include <wx/wx.h>

namespace {

constexpr int kSashPosition = 220;

class FloorApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Toolkit floor", wxPoint(50, 50), wxDefaultSize);
    auto* splitter = new wxSplitterWindow(frame);
    auto* tree = new wxTreeCtrl(splitter);
    tree->AddRoot("Collection");
    splitter->SplitVertically(tree, new wxPanel(splitter), kSashPosition);
    frame->Maximize();
    frame->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(FloorApp);
