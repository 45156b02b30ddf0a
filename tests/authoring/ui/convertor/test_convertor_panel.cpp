// The XMF convertor panel: its two lists and their rules, the buttons the
// selection enables, conversion with the replace question, extraction, the
// coloured log, the title and copyright choices, the view messages it
// follows, and a layout in which nothing overlaps.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "ConvertorBench.h"
#include "Screenshot.h"
#include "convertor/ConvertorLog.h"
#include "convertor/model/ConvertorRules.h"
#include "document/DlsDocument.h"
#include "files/ProgramFiles.h"
#include "hub/ViewMessages.h"
#include "xmf/XmfExtraction.h"

namespace {

using Panel = XmfConvertorPanel;

class ConvertorPanel : public ConvertorBench {
 protected:
  wxListCtrl* Files() const { return m_panel->FileList(); }
  wxListCtrl* Dls() const { return m_panel->DlsList(); }
  bool Enabled(int id) const { return Control(id)->IsEnabled(); }
  wxTextCtrl* TitleField() const {
    return dynamic_cast<wxTextCtrl*>(Control(Panel::ID_TITLE_USER)->GetPrevSibling());
  }
  wxTextCtrl* CopyrightField() const {
    return dynamic_cast<wxTextCtrl*>(Control(Panel::ID_COPYRIGHT_USER)->GetPrevSibling());
  }
  void Choose(int radioId) {
    dynamic_cast<wxRadioButton*>(Control(radioId))->SetValue(true);
    SendCommand(Control(radioId), wxEVT_RADIOBUTTON);
  }
  void ChooseXmfType01() {
    auto* type01 =
        dynamic_cast<wxRadioButton*>(m_panel->FindWindowByLabel("XMF type 0/1", m_panel));
    ASSERT_NE(type01, nullptr);
    type01->SetValue(true);
  }
};

TEST_F(ConvertorPanel, StartsWithTheSampleCollectionOnlyWhenItExists) {
  // Without a copy in the current folder, the one installed with the program.
  MakePanel(true);
  EXPECT_EQ(Dls()->GetItemCount(), wxFileExists(SampleCollectionPath()) ? 1 : 0);
  EXPECT_TRUE(m_prompts.Questions().empty());

  std::filesystem::create_directory(m_folder.File("DLS Samples"));
  Write("DLS Samples/DLS Bellhaven 1.0.dls", Bank());
  MakePanel(true);
  ASSERT_EQ(Dls()->GetItemCount(), 1);
  EXPECT_EQ(Dls()->GetItemText(0), Path("DLS Samples/DLS Bellhaven 1.0.dls"));
}

TEST_F(ConvertorPanel, FileListTakesSongsAndXmfFilesByTheirLowerCasedExtension) {
  Write("song.mid", Song());
  Write("TRACK.MID", Song());
  Write("track.kar", Song());
  const wxString xmf = WriteXmf("built.mxmf", "song.mid", "");

  m_panel->AddFiles(wxFileName(Path("song.mid")));
  m_panel->AddFiles(wxFileName(Path("TRACK.MID")));
  m_panel->AddFiles(wxFileName(Path("track.kar")));
  m_panel->AddFiles(wxFileName(Path("missing.mid")));  // no file: no row, a line in the log
  m_panel->AddFiles(wxFileName(xmf));
  m_panel->AddFiles(wxFileName(Path("song.mid")));  // the same file twice is allowed

  ASSERT_EQ(Files()->GetItemCount(), 4);
  ASSERT_EQ(m_panel->Entries().size(), 4u);
  EXPECT_EQ(RowTexts(Files(), 0)[0], "song.mid");
  EXPECT_EQ(RowTexts(Files(), 0)[1], FileSizeText(Song().size()));
  EXPECT_EQ(RowTexts(Files(), 1)[0], "TRACK.MID");
  const std::vector<wxString> xmfRow = RowTexts(Files(), 2);
  EXPECT_EQ(xmfRow[0], "");
  EXPECT_EQ(xmfRow[2], "built.mxmf");
  EXPECT_EQ(xmfRow[4], "2.00");
  EXPECT_EQ(xmfRow[5], "Built title");
  EXPECT_EQ(xmfRow[6], "");
  EXPECT_FALSE(m_panel->Entries()[2].HasSong());
  EXPECT_EQ(m_panel->Entries()[2].xmfFile.GetFullPath(), xmf);

  EXPECT_EQ(LogText(), "Could not insert track.kar in this file list\nCould not add " +
                           Path("missing.mid") + ": The file does not exist.\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "Could not"), ConvertorLog::TextColour());
}

TEST_F(ConvertorPanel, AnXmfFileThatCannotBeReadKeepsARowWithoutItsColumnsAndIsLogged) {
  Write("broken.xmf", {'X', 'M', 'F', '_', 1, 2, 3});
  m_panel->AddFiles(wxFileName(Path("broken.xmf")));
  ASSERT_EQ(Files()->GetItemCount(), 1);
  for (const wxString& text : RowTexts(Files(), 0)) EXPECT_EQ(text, "");
  EXPECT_TRUE(m_panel->Entries()[0].HasXmf());
  EXPECT_EQ(LogText(), "Could not read broken.xmf: it is damaged or not an XMF file\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "Could not read"), ConvertorLog::FailureColour());
}

TEST_F(ConvertorPanel, DlsListHoldsEachPathOnceWhateverItsCase) {
  Write("bank.dls", Bank());
  Write("BANK.DLS", Bank());
  m_panel->AddDlsFile(wxFileName(Path("bank.dls")));
  m_panel->AddDlsFile(wxFileName(Path("BANK.DLS")));
  m_panel->AddDlsFile(wxFileName(Path("bank.dls")));
  m_panel->AddDlsFile(wxFileName(Path("absent.dls")));
  ASSERT_EQ(Dls()->GetItemCount(), 1);
  EXPECT_EQ(Dls()->GetItemText(0), Path("bank.dls"));
  EXPECT_EQ(LogText(), "Could not add " + Path("absent.dls") + ": The file does not exist.\n");
}

// Names that are no file, handed over as the frame hands over the command
// line's files or chosen with an Add button: no row, and a red line in the
// log that names the file and says what it is.
enum class NotAFile { Fifo, Folder, Socket, Device, Missing };
enum class Route { CommandLine, AddButton };

struct RefusedNameCase {
  const char* name;
  NotAFile what;
  bool dlsList;
  Route route;
  const char* reason;
};

void PrintTo(const RefusedNameCase& c, std::ostream* out) { *out << c.name; }

// Makes `what` at `path`; false when it could not be made.
bool Make(NotAFile what, const std::string& path) {
  switch (what) {
    case NotAFile::Fifo:
      return mkfifo(path.c_str(), 0666) == 0;
    case NotAFile::Folder:
      return std::filesystem::create_directory(path);
    case NotAFile::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const int socketId = socket(AF_UNIX, SOCK_STREAM, 0);
      const bool bound = socketId >= 0 &&
                         bind(socketId, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      if (socketId >= 0) close(socketId);
      return bound;
    }
    case NotAFile::Device:
    case NotAFile::Missing:
      return true;
  }
  return false;
}

class ConvertorRefusedNames : public ConvertorPanel,
                              public testing::WithParamInterface<RefusedNameCase> {};

TEST_P(ConvertorRefusedNames, AreLoggedWithWhatTheyAre) {
  const RefusedNameCase& c = GetParam();
  const wxString path = c.what == NotAFile::Device
                            ? wxString("/dev/null")
                            : Path(c.dlsList ? "refused.dls" : "refused.mid");
  ASSERT_TRUE(Make(c.what, path.utf8_string()));
  if (c.route == Route::CommandLine) {
    if (c.dlsList) {
      m_panel->AddDlsFile(wxFileName(path));
    } else {
      m_panel->AddFiles(wxFileName(path));
    }
  } else {
    m_prompts.ChooseFile(path);
    Click(Button(c.dlsList ? Panel::ID_ADD_DLS : Panel::ID_ADD_FILES));
  }

  EXPECT_EQ(Files()->GetItemCount(), 0);
  EXPECT_EQ(Dls()->GetItemCount(), 0);
  EXPECT_TRUE(m_panel->Entries().empty());
  EXPECT_EQ(LogText(), "Could not add " + path + ": " + c.reason + "\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "Could not add"), ConvertorLog::FailureColour());
  SaveScreenshot(m_frame, std::string("convertor_refused_") + c.name);
}

INSTANTIATE_TEST_SUITE_P(
    ConvertorPanel, ConvertorRefusedNames,
    testing::Values(RefusedNameCase{"FifoSongFromTheCommandLine", NotAFile::Fifo, false,
                                    Route::CommandLine, "It is a pipe (FIFO), not a file."},
                    RefusedNameCase{"FifoDlsFromTheAddButton", NotAFile::Fifo, true,
                                    Route::AddButton, "It is a pipe (FIFO), not a file."},
                    RefusedNameCase{"FolderSongFromTheAddButton", NotAFile::Folder, false,
                                    Route::AddButton, "It is a folder, not a file."},
                    RefusedNameCase{"FolderDlsFromTheCommandLine", NotAFile::Folder, true,
                                    Route::CommandLine, "It is a folder, not a file."},
                    RefusedNameCase{"SocketSongFromTheCommandLine", NotAFile::Socket, false,
                                    Route::CommandLine, "It is a socket, not a file."},
                    RefusedNameCase{"DeviceDlsFromTheCommandLine", NotAFile::Device, true,
                                    Route::CommandLine, "It is a device, not a file."},
                    RefusedNameCase{"DeviceSongFromTheAddButton", NotAFile::Device, false,
                                    Route::AddButton, "It is a device, not a file."},
                    RefusedNameCase{"MissingSongFromTheAddButton", NotAFile::Missing, false,
                                    Route::AddButton, "The file does not exist."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertorPanel, AddButtonsTakeWhatTheChooserGives) {
  Write("a.mid", Song());
  Write("b.midi", Song());
  Write("bank.dls", Bank());
  m_prompts.ChooseFiles(wxArrayString{});  // cancelled
  Click(Button(Panel::ID_ADD_FILES));
  EXPECT_EQ(Files()->GetItemCount(), 0);

  wxArrayString chosen;
  chosen.Add(Path("a.mid"));
  chosen.Add(Path("b.midi"));
  m_prompts.ChooseFiles(chosen);
  Click(Button(Panel::ID_ADD_FILES));
  m_prompts.ChooseFile(Path("bank.dls"));
  Click(Button(Panel::ID_ADD_DLS));

  EXPECT_EQ(Files()->GetItemCount(), 2);
  EXPECT_EQ(Files()->GetItemText(1), "b.midi");
  EXPECT_EQ(Dls()->GetItemCount(), 1);
  const std::vector<FileChoice>& choices = m_prompts.FileChoices();
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].mode, FileChoice::OpenMany);
  EXPECT_EQ(choices[0].message, "Please select a SMF file or a XMF file");
  EXPECT_EQ(choices[0].wildcard,
            "All Supported Files (*.mid; *.midi; *.smf; *.mxmf; *.xmf)|*.mid; *.midi; *.smf; "
            "*.mxmf; *.xmf|MIDI Files (*.mid; *.midi; *.smf)| *.mid; *.midi; *.smf|Mobile XMF "
            "Files (*.mxmf; *.xmf)| *.mxmf; *.xmf");
  EXPECT_EQ(choices[2].message, "Please select a DLS file");
  EXPECT_EQ(choices[2].wildcard, "DLS Files (*.dls; *.dlp)| *.dls; *.dlp");
}

TEST_F(ConvertorPanel, RemoveAndClearKeepEachEntryWithItsRow) {
  for (const char* name : {"a.mid", "b.mid", "c.mid", "d.mid"}) {
    Write(name, Song());
    m_panel->AddFiles(wxFileName(Path(name)));
  }
  SelectRows(Files(), {0, 2});
  Click(Button(Panel::ID_REMOVE_FILES));
  ASSERT_EQ(Files()->GetItemCount(), 2);
  EXPECT_EQ(Files()->GetItemText(0), "b.mid");
  EXPECT_EQ(Files()->GetItemText(1), "d.mid");
  EXPECT_EQ(m_panel->Entries()[1].smfFile.GetFullName(), "d.mid");

  Click(Button(Panel::ID_CLEAR_FILES));
  EXPECT_EQ(Files()->GetItemCount(), 0);
  EXPECT_TRUE(m_panel->Entries().empty());
  EXPECT_EQ(Files()->GetColumnWidth(1), 70);
}

TEST_F(ConvertorPanel, SelectionEnablesWhatTheSelectedRowsAllow) {
  Write("song.mid", Song());
  m_panel->AddFiles(wxFileName(Path("song.mid")));
  m_panel->AddFiles(wxFileName(WriteXmf("only.mxmf", "song.mid", "")));
  const int rowButtons[] = {Panel::ID_CONVERT, Panel::ID_PLAY_SMF, Panel::ID_PLAY_XMF,
                            Panel::ID_EXTRACT, Panel::ID_POSITION_SLIDER};
  for (int id : rowButtons) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(Enabled(Panel::ID_EDIT_DLS));

  SelectRows(Files(), {0});
  EXPECT_TRUE(Enabled(Panel::ID_CONVERT));
  EXPECT_TRUE(Enabled(Panel::ID_PLAY_SMF));
  EXPECT_FALSE(Enabled(Panel::ID_PLAY_XMF));
  EXPECT_FALSE(Enabled(Panel::ID_EXTRACT));
  EXPECT_TRUE(Enabled(Panel::ID_POSITION_SLIDER));
  EXPECT_EQ(m_panel->PlayerBox()->GetLabel(), "song");
  EXPECT_EQ(TitleField()->GetValue(), "song");

  SelectRows(Files(), {1});
  EXPECT_FALSE(Enabled(Panel::ID_CONVERT));  // an XMF row alone converts nothing
  EXPECT_FALSE(Enabled(Panel::ID_PLAY_SMF));
  EXPECT_TRUE(Enabled(Panel::ID_PLAY_XMF));
  EXPECT_TRUE(Enabled(Panel::ID_EXTRACT));
  EXPECT_EQ(m_panel->PlayerBox()->GetLabel(), "only");
  EXPECT_EQ(TitleField()->GetValue(), "");

  SelectRows(Files(), {0, 1});
  EXPECT_TRUE(Enabled(Panel::ID_CONVERT));
  for (int id :
       {Panel::ID_PLAY_SMF, Panel::ID_PLAY_XMF, Panel::ID_EXTRACT, Panel::ID_POSITION_SLIDER}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  EXPECT_EQ(m_panel->PlayerBox()->GetLabel(), "Player");

  Write("bank.dls", Bank());
  m_panel->AddDlsFile(wxFileName(Path("bank.dls")));
  SelectRows(Dls(), {0});
  EXPECT_TRUE(Enabled(Panel::ID_EDIT_DLS));
  Click(Button(Panel::ID_REMOVE_DLS));
  EXPECT_EQ(Dls()->GetItemCount(), 0);
  EXPECT_FALSE(Enabled(Panel::ID_EDIT_DLS));
}

TEST_F(ConvertorPanel, TitleAndCopyrightFollowTheirChoices) {
  wxConfigBase::Get()->Write("/Project/Copyright", "(c) Quenbrook");
  MakePanel();
  EXPECT_EQ(CopyrightField()->GetValue(), "(c) Quenbrook");
  EXPECT_FALSE(CopyrightField()->IsEnabled());
  EXPECT_FALSE(TitleField()->IsEnabled());

  Choose(Panel::ID_TITLE_USER);
  EXPECT_TRUE(TitleField()->IsEnabled());
  TitleField()->ChangeValue("Typed");
  Choose(Panel::ID_TITLE_NONE);
  EXPECT_EQ(TitleField()->GetValue(), "");
  EXPECT_FALSE(TitleField()->IsEnabled());

  Choose(Panel::ID_COPYRIGHT_USER);
  EXPECT_TRUE(CopyrightField()->IsEnabled());
  EXPECT_EQ(CopyrightField()->GetValue(), "(c) Quenbrook");
  Choose(Panel::ID_COPYRIGHT_NONE);
  EXPECT_EQ(CopyrightField()->GetValue(), "");

  // New preferences reach a "Default" copyright only.
  wxConfigBase::Get()->Write("/Project/Copyright", "(c) 2026");
  kxMessage changed = MakeViewMessage(VM_PREFERENCES_CHANGED);
  wxGetApp().Broadcast(&changed, nullptr);
  EXPECT_EQ(CopyrightField()->GetValue(), "");
  Choose(Panel::ID_COPYRIGHT_DEFAULT);
  EXPECT_EQ(CopyrightField()->GetValue(), "(c) 2026");
  wxConfigBase::Get()->Write("/Project/Copyright", "(c) 2027");
  wxGetApp().Broadcast(&changed, nullptr);
  EXPECT_EQ(CopyrightField()->GetValue(), "(c) 2027");
}

TEST_F(ConvertorPanel, TheDlsListIsLabelledWithTheOpenCollection) {
  const wxString bank = Write("bank.dls", Bank());
  DlsDocument* document = wxGetApp().GetDocument();
  document->Open(bank);
  EXPECT_EQ(Dls()->GetLabel(), bank);
  // A collection without a file shows its name.
  document->SetFileName(wxString());
  document->SetInfo(DLS_COLLECTION, DlsDocument::kInfoName, "Untitled bank", 0, -1, -1, -1);
  kxMessage changed = MakeViewMessage(VM_COLLECTION_CHANGED);
  wxGetApp().Broadcast(&changed, nullptr);
  EXPECT_EQ(Dls()->GetLabel(), "Untitled bank");
  document->Close();
  EXPECT_EQ(Dls()->GetLabel(), "");
}

// ---- Convert ------------------------------------------------------------------

TEST_F(ConvertorPanel, ConvertWithoutSelectionSaysSoAndDoesNothing) {
  Click(Button(Panel::ID_CONVERT));
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].message, "You have to select one or more MIDI file.");
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Conversion error");
  EXPECT_TRUE(LogText().empty());
}

TEST_F(ConvertorPanel, ConvertAnsweredNoKeepsTheOldFileAndWritesANumberedCopy) {
  Write("song.mid", Song());
  Write("bank.dls", Bank());
  const fixtures::Bytes old{'o', 'l', 'd'};
  Write("song.mxmf", old);
  m_panel->AddFiles(wxFileName(Path("song.mid")));
  m_panel->AddDlsFile(wxFileName(Path("bank.dls")));
  SelectRows(Files(), {0});
  SelectRows(Dls(), {0});
  m_prompts.Answer(wxNO);
  Click(Button(Panel::ID_CONVERT));

  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].message,
            "The song.mxmf already exists. Do you want to replace it ?\nPress No to save a "
            "copy.\nPress Yes to overwrite the existing file.");
  EXPECT_EQ(fixtures::ReadFile(m_folder.File("song.mxmf")), old);
  ASSERT_TRUE(Exists("song(1).mxmf"));
  EXPECT_EQ(m_panel->Entries()[0].xmfFile.GetFullName(), "song(1).mxmf");
  const std::vector<wxString> row = RowTexts(Files(), 0);
  EXPECT_EQ(row[2], "song(1).mxmf");
  EXPECT_EQ(row[4], "2.00");
  EXPECT_EQ(row[5], "song");  // the title is the song's file name

  EXPECT_EQ(LogText(), "Convert " + Path("song.mid") + "  .......   Success\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "Convert"), ConvertorLog::TextColour());
  EXPECT_EQ(ColourOf(m_panel->LogField(), "   Success"), ConvertorLog::SuccessColour());
  EXPECT_TRUE(Enabled(Panel::ID_PLAY_XMF));
  EXPECT_TRUE(Enabled(Panel::ID_EXTRACT));
}

TEST_F(ConvertorPanel, ConvertingFourTimesAnsweringNoNumbersTheCopies) {
  Write("song.mid", Song());
  m_panel->AddFiles(wxFileName(Path("song.mid")));
  ChooseXmfType01();
  SelectRows(Files(), {0});
  for (int run = 0; run < 4; ++run) {
    m_prompts.Answer(wxOK);  // no DLS selected: the warning
    if (run > 0) m_prompts.Answer(wxNO);
    Click(Button(Panel::ID_CONVERT));
  }
  for (const char* name : {"song.xmf", "song(1).xmf", "song(2).xmf", "song(3).xmf"}) {
    EXPECT_TRUE(Exists(name)) << name;
  }
  EXPECT_FALSE(Exists("song(4).xmf"));
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Conversion warning");
  EXPECT_EQ(m_prompts.Questions()[0].message,
            "Caution: There won't be any DLS inserted in the mXMF file.\nSelect a DLS file if "
            "you want to include DLS instrument(s) in the XMF.");
  int32 size = 0;
  kxString version, title, copyright;
  ASSERT_TRUE(ReadXmfInfo((m_folder.File("song(3).xmf")).c_str(), size, version, title, copyright));
  EXPECT_EQ(std::string(version.c_str()), "1.00");
}

bool Contains(const fixtures::Bytes& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST_F(ConvertorPanel, ConvertPassesTitleCopyrightAndTheCommentReadForEachFile) {
  Write("one.mid", Song());
  Write("two.mid", Song());
  m_panel->AddFiles(wxFileName(Path("one.mid")));
  m_panel->AddFiles(wxFileName(Path("two.mid")));
  Choose(Panel::ID_TITLE_USER);
  TitleField()->ChangeValue("Typed title");
  Choose(Panel::ID_COPYRIGHT_USER);
  CopyrightField()->ChangeValue("(c) Typed");
  wxConfigBase::Get()->Write("/Project/XmfComment", "First comment");
  SelectRows(Files(), {0, 1});
  m_prompts.Answer(wxOK);
  Click(Button(Panel::ID_CONVERT));

  for (const char* name : {"one.mxmf", "two.mxmf"}) {
    int32 size = 0;
    kxString version, title, copyright;
    ASSERT_TRUE(ReadXmfInfo(m_folder.File(name).c_str(), size, version, title, copyright));
    EXPECT_EQ(std::string(title.c_str()), "Typed title");
    EXPECT_EQ(std::string(copyright.c_str()), "(c) Typed");
    EXPECT_TRUE(Contains(fixtures::ReadFile(m_folder.File(name)), "First comment"));
  }

  wxConfigBase::Get()->Write("/Project/XmfComment", "Second comment");
  SelectRows(Files(), {1});
  m_prompts.Answer(wxOK);
  m_prompts.Answer(wxYES);
  Click(Button(Panel::ID_CONVERT));
  EXPECT_TRUE(Contains(fixtures::ReadFile(m_folder.File("two.mxmf")), "Second comment"));
}

TEST_F(ConvertorPanel, AFailedConversionIsLoggedInRedAndTheBatchGoesOn) {
  Write("gone.mid", Song());
  Write("kept.mid", Song());
  m_panel->AddFiles(wxFileName(Path("gone.mid")));
  m_panel->AddFiles(wxFileName(Path("kept.mid")));
  wxRemoveFile(Path("gone.mid"));
  SelectRows(Files(), {0, 1});
  m_prompts.Answer(wxOK);
  Click(Button(Panel::ID_CONVERT));

  EXPECT_EQ(LogText(), "Convert " + Path("gone.mid") + "  .......   Error : SMF File not found\n" +
                           "Convert " + Path("kept.mid") + "  .......   Success\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "   Error : SMF"), ConvertorLog::FailureColour());
  EXPECT_TRUE(Exists("kept.mxmf"));
  EXPECT_FALSE(m_panel->Entries()[0].HasXmf());
}

TEST_F(ConvertorPanel, ASongWithABadDataByteIsRefusedAndNamedInTheLog) {
  fixtures::Bytes damaged = Song();
  const fixtures::Bytes noteOn{0x90, 60, 100};
  const auto at = std::search(damaged.begin(), damaged.end(), noteOn.begin(), noteOn.end());
  ASSERT_NE(at, damaged.end());
  at[2] = 0xCC;
  Write("bad.mid", damaged);
  Write("good.mid", Song());
  m_panel->AddFiles(wxFileName(Path("bad.mid")));
  m_panel->AddFiles(wxFileName(Path("good.mid")));
  SelectRows(Files(), {0, 1});
  m_prompts.Answer(wxOK);
  Click(Button(Panel::ID_CONVERT));

  const wxString log = LogText();
  EXPECT_EQ(log.BeforeFirst('\n'),
            "Convert " + Path("bad.mid") + "  .......   Error : The MIDI file " + Path("bad.mid") +
                " is damaged: event 2 of track 1 is a channel message holding the data byte "
                "0xCC (data bytes go up to 0x7F).");
  EXPECT_EQ(log.AfterFirst('\n'), "Convert " + Path("good.mid") + "  .......   Success\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "   Error : The MIDI"), ConvertorLog::FailureColour());
  EXPECT_FALSE(Exists("bad.mxmf"));
  EXPECT_FALSE(m_panel->Entries()[0].HasXmf());
  SaveScreenshot(m_frame, "convertor_bad_song");
}

// A listed song or collection that a pipe replaced before Convert is
// refused in the words of Open, on one line of the log.
TEST_F(ConvertorPanel, InputsReplacedByAPipeBeforeConvertAreRefusedInTheWordsOfOpen) {
  Write("song.mid", Song());
  Write("piped.mid", Song());
  Write("bank.dls", Bank());
  m_panel->AddFiles(wxFileName(Path("piped.mid")));
  m_panel->AddFiles(wxFileName(Path("song.mid")));
  m_panel->AddDlsFile(wxFileName(Path("bank.dls")));
  for (const char* name : {"piped.mid", "bank.dls"}) {
    wxRemoveFile(Path(name));
    ASSERT_EQ(mkfifo(m_folder.File(name).c_str(), 0666), 0);
  }
  SelectRows(Files(), {0, 1});
  SelectRows(Dls(), {0});
  Click(Button(Panel::ID_CONVERT));

  EXPECT_EQ(LogText(), "Convert " + Path("piped.mid") + "  .......   Error : The " +
                           Path("piped.mid") +
                           " could not be opened. It is a pipe (FIFO), not a file.\nConvert " +
                           Path("song.mid") + "  .......   Error : The " + Path("bank.dls") +
                           " could not be opened. It is a pipe (FIFO), not a file.\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "   Error : The"), ConvertorLog::FailureColour());
  EXPECT_FALSE(Exists("piped.mxmf"));
  EXPECT_FALSE(Exists("song.mxmf"));
  SaveScreenshot(m_frame, "convertor_inputs_replaced_by_pipes");
}

// No to a Tesk 4.4 question cancels the song's conversion: no error, and
// the log says that no file was written.
TEST_F(ConvertorPanel, NoToATeskQuestionLogsACancelledConversion) {
  Write("song.mid", Song());
  Write("wide.dls", fixtures::DlsFile(fixtures::BeyondTesk()));
  m_panel->AddFiles(wxFileName(Path("song.mid")));
  m_panel->AddDlsFile(wxFileName(Path("wide.dls")));
  SelectRows(Files(), {0});
  SelectRows(Dls(), {0});
  auto* tesk = dynamic_cast<wxCheckBox*>(m_panel->FindWindowByLabel(" Tesk 4.4", m_panel));
  ASSERT_NE(tesk, nullptr);
  tesk->SetValue(true);
  m_prompts.Answer(wxNO);
  Click(Button(Panel::ID_CONVERT));

  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Tesk 4.4 optimization warning");
  EXPECT_EQ(LogText(),
            "Convert " + Path("song.mid") + "  .......   Cancelled : no file was written\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "   Cancelled"), ConvertorLog::TextColour());
  EXPECT_FALSE(Exists("song.mxmf"));
  EXPECT_FALSE(m_panel->Entries()[0].HasXmf());
  SaveScreenshot(m_frame, "convertor_cancelled_at_tesk_question");
}

// Songs that convert, but with something the user should know: a track
// without End of Track, and drums on channel 10 (program 74, which no kit
// has, so the kit at program 0 plays) whose notes fall outside every region
// of the collection's kit, which the DLS optimisation therefore leaves out.
TEST_F(ConvertorPanel, WhatASongLacksIsSaidAfterSuccess) {
  const fixtures::Bytes unended{'M', 'T',  'h', 'd', 0,    0,   0,   6,  0,    0,  0,
                                1,   0,    96,  'M', 'T',  'r', 'k', 0,  0,    0,  11,
                                0,   0xC0, 0,   0,   0x90, 60,  100, 96, 0x80, 60, 0};
  Write("unended.mid", unended);
  Write("drums.mid", fixtures::SongFile({{9, 74, {80, 82}, 96}}));
  Write("kit.dls", fixtures::DlsFile({{{0, {{35, 50, 0}}, false, fixtures::kDrumKit}}, {{300}}}));
  m_panel->AddFiles(wxFileName(Path("unended.mid")));
  m_panel->AddFiles(wxFileName(Path("drums.mid")));
  m_panel->AddDlsFile(wxFileName(Path("kit.dls")));
  SelectRows(Files(), {0, 1});
  SelectRows(Dls(), {0});
  auto* optimiseDls = dynamic_cast<wxCheckBox*>(m_panel->FindWindowByLabel(" DLS", m_panel));
  ASSERT_NE(optimiseDls, nullptr);
  optimiseDls->SetValue(true);
  Click(Button(Panel::ID_CONVERT));

  const wxString addsNothing =
      "the DLS file adds nothing to this song: none of its notes sounds an instrument of it, so "
      "the XMF file holds the song alone";
  // The unended song plays a piano the kit collection lacks: both are said.
  const wxString said = "Convert " + Path("unended.mid") +
                        "  .......   Success : track 1 of the MIDI file does not end with End of "
                        "Track; " +
                        addsNothing + "\nConvert " + Path("drums.mid") +
                        "  .......   Success : " + addsNothing + "\n";
  EXPECT_EQ(LogText().utf8_string(), said.utf8_string());
  EXPECT_EQ(ColourOf(m_panel->LogField(), "   Success : track"), ConvertorLog::SuccessColour());
  EXPECT_EQ(ColourOf(m_panel->LogField(), "   Success : the DLS"), ConvertorLog::SuccessColour());
  EXPECT_TRUE(m_panel->Entries()[0].HasXmf());
  EXPECT_TRUE(m_panel->Entries()[1].HasXmf());
  SaveScreenshot(m_frame, "convertor_songs_with_notes");
}

// ---- Extract ------------------------------------------------------------------

TEST_F(ConvertorPanel, ExtractingAnXmfWithoutDlsGivesItsSongOnly) {
  Write("source.mid", Song(5));
  const wxString xmf = WriteXmf("tune.mxmf", "source.mid", "");
  m_panel->AddFiles(wxFileName(xmf));
  SelectRows(Files(), {0});
  Click(Button(Panel::ID_EXTRACT));

  EXPECT_TRUE(m_prompts.Questions().empty());
  EXPECT_EQ(LogText(), "Extract contents of tune.mxmf ......\nSMF -> OK, DLS -> empty\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "Extract"), ConvertorLog::TextColour());
  EXPECT_EQ(ColourOf(m_panel->LogField(), "SMF -> OK"), ConvertorLog::SuccessColour());
  EXPECT_EQ(ColourOf(m_panel->LogField(), "DLS -> empty"), ConvertorLog::FailureColour());
  EXPECT_TRUE(Exists("tune.mid"));
  EXPECT_FALSE(Exists("tune.dls"));
  EXPECT_EQ(Dls()->GetItemCount(), 0);
  EXPECT_EQ(m_panel->Entries()[0].smfFile.GetFullName(), "tune.mid");
  EXPECT_EQ(Files()->GetItemText(0), "tune.mid");
  EXPECT_TRUE(Enabled(Panel::ID_PLAY_SMF));
}

TEST_F(ConvertorPanel, ExtractingBesideTheSourceSongAsksAndKeepsItWhenAnsweredNo) {
  const fixtures::Bytes song = Song();
  Write("song.mid", song);
  Write("bank.dls", Bank());
  const wxString xmf = WriteXmf("song.mxmf", "song.mid", "bank.dls");
  wxRemoveFile(Path("bank.dls"));
  m_panel->AddFiles(wxFileName(xmf));
  SelectRows(Files(), {0});
  m_prompts.Answer(wxNO);
  Click(Button(Panel::ID_EXTRACT));

  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Conversion Warning");
  EXPECT_EQ(fixtures::ReadFile(m_folder.File("song.mid")), song);
  EXPECT_TRUE(Exists("song(1).mid"));
  EXPECT_TRUE(Exists("song.dls"));
  EXPECT_EQ(LogText(), "Extract contents of song.mxmf ......\nSMF -> OK, DLS -> OK\n");
  ASSERT_EQ(Dls()->GetItemCount(), 1);
  EXPECT_EQ(Dls()->GetItemText(0), Path("song.dls"));
}

TEST_F(ConvertorPanel, ExtractingASongThatStrictReadersRefuseWarnsInTheLog) {
  Write("source.mid", Song());
  fixtures::Bytes xmf = fixtures::ReadFile(WriteXmf("tune.mxmf", "source.mid", "").ToStdString());
  const fixtures::Bytes noteOn{0x90, 60, 100};
  const auto at = std::search(xmf.begin(), xmf.end(), noteOn.begin(), noteOn.end());
  ASSERT_NE(at, xmf.end());
  at[2] = 0xCC;
  Write("tune.mxmf", xmf);
  m_panel->AddFiles(wxFileName(Path("tune.mxmf")));
  SelectRows(Files(), {0});
  Click(Button(Panel::ID_EXTRACT));
  EXPECT_EQ(LogText(),
            "Extract contents of tune.mxmf ......\nSMF -> OK, DLS -> empty\nWarning: tune.mid is "
            "damaged in the XMF file and was written as it is; other programs may refuse it\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "Warning"), ConvertorLog::FailureColour());
  EXPECT_TRUE(Exists("tune.mid"));
}

TEST_F(ConvertorPanel, ExtractingADamagedFileSaysBadFormat) {
  Write("source.mid", Song());
  WriteXmf("tune.mxmf", "source.mid", "");
  m_panel->AddFiles(wxFileName(Path("tune.mxmf")));
  Write("tune.mxmf", {'X', 'M', 'F', '_', '2', '.', '0', '0'});
  SelectRows(Files(), {0});
  Click(Button(Panel::ID_EXTRACT));
  EXPECT_EQ(LogText(), "Extract contents of tune.mxmf ......\nBad XMF file format\n");
  EXPECT_EQ(ColourOf(m_panel->LogField(), "Bad XMF"), ConvertorLog::FailureColour());
  EXPECT_FALSE(Exists("tune.mid"));
}

TEST_F(ConvertorPanel, DlsEditorButtonSwitchesTheView) {
  Click(Button(Panel::ID_DLS_EDITOR));
  EXPECT_EQ(m_services.switches, 1);
}

// ---- Layout -------------------------------------------------------------------

TEST_F(ConvertorPanel, NothingOverlapsAndTheListsFollowThePanelSize) {
  Write("song.mid", Song());
  Write("bank.dls", Bank());
  m_panel->AddFiles(wxFileName(Path("song.mid")));
  m_panel->AddDlsFile(wxFileName(Path("bank.dls")));
  SelectRows(Files(), {0});
  m_prompts.Answer(wxNO);
  Click(Button(Panel::ID_CONVERT));
  m_panel->AddFiles(wxFileName(Path("not-a-song.txt")));

  const wxSize best = m_panel->GetBestSize();
  m_frame->SetClientSize(best + wxSize(0, 200));
  m_panel->Layout();
  ExpectTidyLayout(m_panel);
  const int listHeight = Files()->GetSize().y;
  EXPECT_GE(listHeight, 150);
  SaveScreenshot(m_frame, "convertor_panel");

  m_frame->SetClientSize(best + wxSize(100, 300));
  m_panel->Layout();
  EXPECT_EQ(Files()->GetSize().y, listHeight + 100);
  EXPECT_EQ(Files()->GetSize().x, m_panel->LogField()->GetSize().x);

  m_frame->SetClientSize(300, 200);
  m_panel->Layout();
  EXPECT_GE(Files()->GetSize().y, 0);
}

}  // namespace
