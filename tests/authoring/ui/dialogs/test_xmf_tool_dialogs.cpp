// The two XMF tool dialogs: the XMF content extractor takes every listed file
// apart without ever replacing a file beside it unasked, and the NRV to DLS
// converter marks each row by what became of its own file.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "SoundFixtures.h"
#include "TempFolder.h"
#include "WindowTestKit.h"
#include "dialogs/NrvToDlsDialog.h"
#include "dialogs/XmfExtractorDialog.h"
#include "xmf/XmfBuild.h"
#include "xmf/XmfConversionRequest.h"

namespace {

// Shared ground for both dialogs: files are written to a temporary folder, and the file choosers
// and message boxes are answered from a script. The outcome is then read from the rows of the
// list, from the folder and from the questions that were asked.
class ToolDialog : public testing::Test {
 protected:
  wxString Write(const std::string& name, const fixtures::Bytes& bytes) {
    fixtures::WriteFile(m_folder.File(name), bytes);
    return Path(name);
  }
  wxString Path(const std::string& name) const { return wxString::FromUTF8(m_folder.File(name)); }
  bool Exists(const std::string& name) const { return wxFileExists(Path(name)); }
  void Press(wxWindow* dialog, int id) { Click(dialog->FindWindow(id)); }
  // Queues the answer for the next chooser and opens nothing itself, so it has to come before the
  // press that asks for files. The names are not checked here, which lets a test pick a file that
  // does not exist.
  void Pick(std::initializer_list<std::string> names) {
    wxArrayString paths;
    for (const std::string& name : names) paths.Add(Path(name));
    m_prompts.ChooseFiles(paths);
  }

  TempFolder m_folder;
  ScriptedPrompts m_prompts;
};

// ---- XMF content extractor ------------------------------------------------------

class ExtractorDialog : public ToolDialog {
 protected:
  void SetUp() override { m_dialog = new XmfExtractorDialog(nullptr); }
  void TearDown() override {
    // Some tests show the dialog for a screenshot. Destroy may delete a window later than the
    // call, so it is hidden first.
    m_dialog->Hide();
    m_dialog->Destroy();
  }

  static fixtures::Bytes Song() { return fixtures::SongFile({{0, 0, {60, 62, 64}, 96}}); }
  // An XMF file made from `song` (and `bank` when given).
  wxString WriteXmf(const std::string& name, const std::string& song, const std::string& bank) {
    XmfConversionRequest request;
    request.outputPath = m_folder.File(name).c_str();
    request.mobileXmf = true;
    request.smfPath = m_folder.File(song).c_str();
    // Without a bank the request keeps its DLS path unset, and the file made holds the song alone.
    if (!bank.empty()) request.dlsPath = m_folder.File(bank).c_str();
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(BuildXmf(request));
    return Path(name);
  }
  std::vector<wxString> Row(long row) { return RowTexts(m_dialog->FileList(), row); }
  void Extract() { Press(m_dialog, XmfExtractorDialog::ID_EXTRACT); }

  XmfExtractorDialog* m_dialog = nullptr;
};

TEST_F(ExtractorDialog, ListsThePickedFilesThatExistBelowTheEarlierOnes) {
  Write("a.mid", Song());
  WriteXmf("first.mxmf", "a.mid", "");
  WriteXmf("second.xmf", "a.mid", "");
  Pick({"first.mxmf"});
  Press(m_dialog, XmfExtractorDialog::ID_SELECT);
  // The second pick must add to the list and not replace it, while the name without a file behind
  // it is dropped: 1 + 1 rows, not 3.
  Pick({"second.xmf", "absent.xmf"});
  Press(m_dialog, XmfExtractorDialog::ID_SELECT);

  ASSERT_EQ(m_dialog->FileList()->GetItemCount(), 2);
  EXPECT_EQ(Row(0), (std::vector<wxString>{"first.mxmf", "???", "???"}));
  EXPECT_EQ(Row(1)[0], "second.xmf");
  EXPECT_EQ(m_prompts.FileChoices()[0].message, "Please select a file");
  EXPECT_EQ(m_prompts.FileChoices()[0].wildcard, "XMF file (*.xmf; *.mxmf)| *.xmf; *.mxmf");
  EXPECT_EQ(m_prompts.FileChoices()[0].mode, FileChoice::OpenMany);

  Press(m_dialog, XmfExtractorDialog::ID_CLEAR);
  EXPECT_EQ(m_dialog->FileList()->GetItemCount(), 0);
  Extract();  // nothing listed, nothing done
  // first.mid is the name an extraction of first.mxmf would have given its song.
  EXPECT_FALSE(Exists("first.mid"));
}

TEST_F(ExtractorDialog, EachRowShowsTheOutcomeOfItsOwnFile) {
  Write("a.mid", Song());
  Write("bank.dls", fixtures::DlsFile(fixtures::TwoInstruments()));
  WriteXmf("with.mxmf", "a.mid", "bank.dls");
  WriteXmf("without.mxmf", "a.mid", "");
  // The file has the opening characters of an XMF file and then ends, so it gets past a look at
  // its start and fails when its content is read.
  Write("broken.xmf", {'X', 'M', 'F', '_', '2', '.', '0', '0'});
  Pick({"with.mxmf", "without.mxmf", "broken.xmf"});
  Press(m_dialog, XmfExtractorDialog::ID_SELECT);
  Extract();

  EXPECT_EQ(Row(0), (std::vector<wxString>{"with.mxmf", "OK", "OK"}));
  // A dash under the bank means that there was none to take out. That is no error, so this file is
  // missing from the message below.
  EXPECT_EQ(Row(1), (std::vector<wxString>{"without.mxmf", "OK", "-"}));
  EXPECT_EQ(Row(2), (std::vector<wxString>{"broken.xmf", "-", "-"}));
  EXPECT_TRUE(Exists("with.mid") && Exists("with.dls") && Exists("without.mid"));
  EXPECT_FALSE(Exists("without.dls") || Exists("broken.mid"));
  // The failures are gathered into one box after the run, not shown one by one.
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Extraction Error");
  EXPECT_EQ(m_prompts.Questions()[0].message, "Some files could not be taken apart:\n" +
                                                  Path("broken.xmf") +
                                                  ": it is damaged or not an XMF file");

  m_dialog->Show();
  SaveScreenshot(m_dialog, "xmf_extractor_dialog");
}

TEST_F(ExtractorDialog, ASongBesideTheXmfIsReplacedOnlyWhenTheUserSaysSo) {
  const fixtures::Bytes source = Song();
  Write("song.mid", source);
  WriteXmf("song.xmf", "song.mid", "");
  Pick({"song.xmf"});
  Press(m_dialog, XmfExtractorDialog::ID_SELECT);

  // No keeps the existing file and writes beside it under the next free name, song(1).mid.
  m_prompts.Answer(wxNO);
  Extract();
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].message,
            "The song.mid already exists. Do you want to replace it ?\nPress No to save a "
            "copy.\nPress Yes to overwrite the existing file.");
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Conversion Warning");
  // The source bytes are compared because the file existing would not show whether it had been
  // overwritten.
  EXPECT_EQ(fixtures::ReadFile(m_folder.File("song.mid")), source);
  EXPECT_TRUE(Exists("song(1).mid"));
  EXPECT_EQ(Row(0)[1], "OK");

  m_prompts.Answer(wxYES);
  Extract();
  // The list of questions keeps growing over the test, so 2 means one more than after the first
  // run.
  EXPECT_EQ(m_prompts.Questions().size(), 2u);
  // With song(1).mid already there, another copy would have been named song(2).mid; its absence
  // shows that Yes overwrote song.mid.
  EXPECT_FALSE(Exists("song(2).mid"));
  EXPECT_TRUE(Exists("song.mid"));
}

// ---- NRV to DLS converter -------------------------------------------------------

class NrvDialog : public ToolDialog {
 protected:
  void SetUp() override { m_dialog = new NrvToDlsDialog(nullptr); }
  void TearDown() override {
    m_dialog->Hide();
    m_dialog->Destroy();
  }

  std::vector<wxString> Row(long row) { return RowTexts(m_dialog->FileList(), row); }
  void Convert() { Press(m_dialog, NrvToDlsDialog::ID_CONVERT); }
  void TickOneFile(bool on) {
    auto* box = dynamic_cast<wxCheckBox*>(m_dialog->FindWindow(NrvToDlsDialog::ID_SINGLE_FILE));
    // Setting the box sends no event, and the dialog enables the output field and its browse
    // button in answer to one, so the command is sent by hand.
    box->SetValue(on);
    SendCommand(box, wxEVT_CHECKBOX);
  }
  void PickNrvFiles() {
    Write("one.dra", fixtures::NrvFile());
    // The bad file stands between two good ones, so the tests also show that a failure does not
    // keep the later files from being converted.
    Write("bad.dra", {'n', 'o', 't'});
    Write("two.dra", fixtures::NrvFile());
    Pick({"one.dra", "bad.dra", "two.dra"});
    Press(m_dialog, NrvToDlsDialog::ID_SELECT);
  }

  NrvToDlsDialog* m_dialog = nullptr;
};

TEST_F(NrvDialog, OutputPathIsOfferedOnlyForOneFile) {
  wxWindow* browse = m_dialog->FindWindow(NrvToDlsDialog::ID_BROWSE_DLS);
  EXPECT_FALSE(m_dialog->OutputField()->IsEnabled());
  EXPECT_FALSE(browse->IsEnabled());
  TickOneFile(true);
  EXPECT_TRUE(m_dialog->OutputField()->IsEnabled());
  EXPECT_TRUE(browse->IsEnabled());

  m_prompts.ChooseFile(Path("all.dls"));
  Click(browse);
  // The chosen path is put into the field whole, folder included; the convertor takes its output
  // from there.
  EXPECT_EQ(m_dialog->OutputField()->GetValue(), Path("all.dls"));
  EXPECT_EQ(m_prompts.FileChoices()[0].wildcard, "DLS Files (*.dls; *.dlp)| *.dls; *.dlp");
  TickOneFile(false);
  EXPECT_FALSE(m_dialog->OutputField()->IsEnabled());
}

TEST_F(NrvDialog, EachFileBesideItselfWithItsOwnOutcome) {
  PickNrvFiles();
  Write("missing.dra", fixtures::NrvFile());
  // This file is there when it is picked and removed before the conversion, so it has a row but
  // fails on reading, a different reason from that of bad.dra.
  Pick({"missing.dra"});
  Press(m_dialog, NrvToDlsDialog::ID_SELECT);
  wxRemoveFile(Path("missing.dra"));
  EXPECT_EQ(Row(0), (std::vector<wxString>{"one.dra", "???", ""}));
  Convert();

  // The third column names the output only where one was written. It is the source name with its
  // extension changed, one.dra to one.dls, in the same folder.
  EXPECT_EQ(Row(0), (std::vector<wxString>{"one.dra", "OK", "one.dls"}));
  EXPECT_EQ(Row(1), (std::vector<wxString>{"bad.dra", "Error", ""}));
  EXPECT_EQ(Row(2), (std::vector<wxString>{"two.dra", "OK", "two.dls"}));
  EXPECT_EQ(Row(3), (std::vector<wxString>{"missing.dra", "Error", ""}));
  EXPECT_TRUE(Exists("one.dls") && Exists("two.dls"));
  EXPECT_FALSE(Exists("bad.dls") || Exists("missing.dls"));
  // Both failures share one box, in the order of the rows, each with its own path and reason.
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].caption, "NRV To DLS Error");
  EXPECT_EQ(m_prompts.Questions()[0].message,
            "Some files could not be converted:\n" + Path("bad.dra") +
                ": it is not an NRV file that can be converted\n" + Path("missing.dra") +
                ": the file could not be read");
}

TEST_F(NrvDialog, OneFileForAllMarksTheFilesItCouldNotTake) {
  PickNrvFiles();
  TickOneFile(true);
  m_dialog->OutputField()->SetValue(Path("all.dls"));
  Convert();

  EXPECT_TRUE(Exists("all.dls"));
  // Rows that went into the common file all name it, while the bad file is left out and marked
  // without spoiling the rest.
  EXPECT_EQ(Row(0), (std::vector<wxString>{"one.dra", "OK", "all.dls"}));
  EXPECT_EQ(Row(1), (std::vector<wxString>{"bad.dra", "Error", ""}));
  EXPECT_EQ(Row(2), (std::vector<wxString>{"two.dra", "OK", "all.dls"}));
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].message, "Some files could not be converted:\n" +
                                                  Path("bad.dra") +
                                                  ": it is not an NRV file that can be converted");

  m_dialog->Show();
  SaveScreenshot(m_dialog, "nrv_to_dls_dialog");
}

TEST_F(NrvDialog, OneFileForAllThatFailsMarksEveryRow) {
  Write("bad.dra", {'n', 'o', 't'});
  Pick({"bad.dra"});
  Press(m_dialog, NrvToDlsDialog::ID_SELECT);
  TickOneFile(true);
  m_dialog->OutputField()->SetValue(Path("all.dls"));
  Convert();
  // With nothing to put in it, the common file is not created at all, and the row is marked as it
  // would be for separate files.
  EXPECT_EQ(Row(0), (std::vector<wxString>{"bad.dra", "Error", ""}));
  EXPECT_FALSE(Exists("all.dls"));
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].message, "Some files could not be converted:\n" +
                                                  Path("bad.dra") +
                                                  ": it is not an NRV file that can be converted");
}

TEST_F(NrvDialog, AnOutputThatCannotBeWrittenIsNamedInTheBox) {
  Write("one.dra", fixtures::NrvFile());
  Pick({"one.dra"});
  Press(m_dialog, NrvToDlsDialog::ID_SELECT);
  // The conversion itself would succeed here; only the writing fails, because a folder already has
  // the name of the output.
  wxMkdir(Path("one.dls"));  // a folder where the DLS file would go
  Convert();
  EXPECT_EQ(Row(0), (std::vector<wxString>{"one.dra", "Error", ""}));
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].message, "Some files could not be converted:\n" +
                                                  Path("one.dls") +
                                                  ": the DLS file could not be written");
}

TEST_F(NrvDialog, AnOutputThatNamesNoFileInAnExistingFolderIsRefused) {
  PickNrvFiles();
  TickOneFile(true);
  // Three ways to be refused: an empty name, a name without an extension, and a file in a folder
  // that does not exist.
  for (const wxString& output : {wxString(), Path("noextension"), Path("nowhere/all.dls")}) {
    m_dialog->OutputField()->SetValue(output);
    Convert();
  }
  // Each attempt asks again, one box for each of the three names.
  ASSERT_EQ(m_prompts.Questions().size(), 3u);
  for (const ScriptedPrompts::Question& question : m_prompts.Questions()) {
    EXPECT_EQ(question.message, "The DLS file name is not correct.");
    EXPECT_EQ(question.caption, "NRV To DLS Error");
  }
  // The name is checked before the conversion starts, so the rows still hold their first state
  // although one.dra could have been converted.
  EXPECT_EQ(Row(0)[1], "???");
}

TEST_F(NrvDialog, ClearEmptiesTheListAndConvertThenDoesNothing) {
  PickNrvFiles();
  Press(m_dialog, NrvToDlsDialog::ID_CLEAR);
  EXPECT_EQ(m_dialog->FileList()->GetItemCount(), 0);
  Convert();
  // one.dls is what the first picked file would have become, had the conversion still known the
  // cleared list.
  EXPECT_FALSE(Exists("one.dls"));
}

}  // namespace
