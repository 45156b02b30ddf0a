#include "dialogs/DlsPropertiesDialog.h"

#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

#include "document/DlsDocument.h"
#include "hub/ListenerHub.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"
#include "hub/ViewSelection.h"

namespace {

// The five text rows, in the order of their window ids: label, where the
// label and the field sit, and the INFO index the field edits.
struct FieldRow {
  const char* label;
  int labelY;
  int fieldY;
  int infoIndex;
};

const FieldRow kFieldRows[DlsPropertiesDialog::FIELD_COUNT] = {
    {wxTRANSLATE("Name"), 17, 15, 8},          {wxTRANSLATE("Subject"), 47, 45, 10},
    {wxTRANSLATE("Author"), 77, 70, 0},        {wxTRANSLATE("Copyright"), 107, 105, 3},
    {wxTRANSLATE("Information"), 137, 135, 2},
};

constexpr int kLabelX = 15;
constexpr int kFieldX = 80;
constexpr int kFieldWidth = 220;
constexpr int kFieldHeight = 20;
constexpr int kCommentHeight = 50;
constexpr int kNone = VM_SELECT_NONE;
constexpr int kLabelGap = 8;
constexpr int kClientWidth = 310;
constexpr int kClientHeight = 250;
constexpr int kMargin = 5;

// What the dialog keeps of an announced selection: a wave setting shows
// nothing, and a wave is named by its collection and wave alone.
ViewSelection ShownSelection(const ViewSelection& announced) {
  switch (announced.code) {
    case VM_SELECT_WAVE_SETTING:
      return {};
    case VM_SELECT_WAVE:
      return {VM_SELECT_WAVE, announced.collection, -1, -1, announced.wave};
    default:
      return announced;
  }
}

}  // namespace

DlsPropertiesDialog::DlsPropertiesDialog(wxWindow* parent, const ViewContext& context,
                                         const ViewSelection& shown, std::function<void()> onClose)
    : wxDialog(parent, wxID_ANY, wxString()),
      m_context(context),
      m_onClose(std::move(onClose)),
      m_document(context.document),
      m_shown(shown) {
  CreateControls();
  Bind(wxEVT_TEXT, &DlsPropertiesDialog::OnText, this, ID_NAME, ID_COMMENT);
  Bind(wxEVT_RADIOBUTTON, &DlsPropertiesDialog::OnDlsType, this, ID_BASIC, ID_OPTIONAL);
  Bind(wxEVT_CLOSE_WINDOW, &DlsPropertiesDialog::OnClose, this);
  m_context.hub.AddListener(this, &DlsPropertiesDialog::ViewMessageThunk);
  UpdateProperties();
}

DlsPropertiesDialog::~DlsPropertiesDialog() { m_context.hub.RemoveListener(this); }

void DlsPropertiesDialog::CreateControls() {
  m_box =
      new wxStaticBox(this, wxID_ANY, wxString(), wxPoint(2, 0), wxSize(306, 245), 0, "groupBox");
  m_nothing = new wxStaticText(this, wxID_ANY, _("No properties available"), wxPoint(105, 60));
  // The fields start at x 80, or further right when a label needs the room
  // (the toolkit's fonts are wider on some systems).
  int labelsRight = 0;
  for (int id = 0; id < FIELD_COUNT; ++id) {
    const FieldRow& row = kFieldRows[id];
    m_labels[id] =
        new wxStaticText(this, wxID_ANY, wxGetTranslation(row.label), wxPoint(kLabelX, row.labelY));
    labelsRight = std::max(labelsRight, m_labels[id]->GetRect().GetRight());
  }
  m_shift = std::max(0, labelsRight + kLabelGap - kFieldX);
  for (int id = 0; id < FIELD_COUNT; ++id) {
    const bool comment = id == ID_COMMENT;
    m_fields[id] = new wxTextCtrl(
        this, id, wxString(), wxPoint(kFieldX + m_shift, kFieldRows[id].fieldY),
        wxSize(kFieldWidth, comment ? kCommentHeight : kFieldHeight), comment ? wxTE_MULTILINE : 0);
  }
  m_waveFormat =
      new wxStaticText(this, wxID_ANY, wxString(), wxPoint(kLabelX, 167), wxSize(280, 80));
  m_typeLabel = new wxStaticText(this, wxID_ANY, _("DLS Type:"), wxPoint(kLabelX, 197));
  m_basic = new wxRadioButton(this, ID_BASIC, _("Basic"), wxPoint(80 + m_shift, 197), wxDefaultSize,
                              wxRB_GROUP);
  m_optional = new wxRadioButton(this, ID_OPTIONAL, _("Optional"), wxPoint(160 + m_shift, 197));
  m_size = new wxStaticText(this, wxID_ANY, wxString(), wxPoint(kLabelX, 220));
}

void DlsPropertiesDialog::FitToShownControls() {
  int bottom = 0;
  for (wxWindow* child : GetChildren()) {
    if (child != m_box && child->IsShown()) bottom = std::max(bottom, child->GetRect().GetBottom());
  }
  const wxSize client(kClientWidth + m_shift, std::max(kClientHeight, bottom + kMargin));
  SetClientSize(client);
  m_box->SetSize(client.GetWidth() - 4, client.GetHeight() - kMargin);
}

int DlsPropertiesDialog::ShownCode() const {
  switch (m_shown.code) {
    case VM_SELECT_COLLECTION:
      return m_shown.collection == -1 ? kNone : m_shown.code;
    case VM_SELECT_INSTRUMENT:
      return m_shown.instrument == -1 ? kNone : m_shown.code;
    case VM_SELECT_REGION:
      return m_shown.region == -1 ? kNone : m_shown.code;
    case VM_SELECT_WAVE:
      return m_shown.wave == -1 ? kNone : m_shown.code;
    default:
      return kNone;
  }
}

void DlsPropertiesDialog::ShowFields(bool show) {
  for (int id = 0; id < FIELD_COUNT; ++id) {
    m_labels[id]->Show(show);
    m_fields[id]->Show(show);
  }
}

void DlsPropertiesDialog::FillFields(int kind) {
  ShowFields(true);
  for (int id = 0; id < FIELD_COUNT; ++id) {
    const kxString text =
        m_document->GetInfo(static_cast<DlsItemKind>(kind), kFieldRows[id].infoIndex,
                            m_shown.collection, m_shown.instrument, m_shown.region, m_shown.wave);
    m_fields[id]->ChangeValue(ToWx(text));
  }
  const bool wave = kind == DLS_WAVE;
  m_fields[ID_COMMENT]->SetSize(wxSize(kFieldWidth, wave ? kFieldHeight : kCommentHeight));
}

void DlsPropertiesDialog::UpdateProperties() {
  m_editsLive = false;
  for (wxWindow* window : {static_cast<wxWindow*>(m_nothing), static_cast<wxWindow*>(m_waveFormat),
                           static_cast<wxWindow*>(m_typeLabel), static_cast<wxWindow*>(m_basic),
                           static_cast<wxWindow*>(m_optional), static_cast<wxWindow*>(m_size)}) {
    window->Hide();
  }
  switch (ShownCode()) {
    case VM_SELECT_COLLECTION: {
      SetTitle(_("Collection properties"));
      FillFields(DLS_COLLECTION);
      const int type = m_document->GetCollectionType();
      m_typeLabel->Show();
      m_basic->Show();
      m_optional->Show();
      m_basic->SetValue(type == DLS_BASIC);
      m_optional->SetValue(type == DLS_OPTIONAL);
      const int bytes = m_document->GetFileSize();
      m_size->SetLabel(
          wxString::Format(_("Dls size :         %.2f kb (%d bytes) "), bytes / 1024.0, bytes));
      m_size->Show();
      break;
    }
    case VM_SELECT_INSTRUMENT:
      SetTitle(_("Instrument properties"));
      FillFields(DLS_INSTRUMENT);
      break;
    case VM_SELECT_REGION:
      SetTitle(_("Region properties"));
      FillFields(DLS_REGION);
      break;
    case VM_SELECT_WAVE: {
      SetTitle(_("Wave properties"));
      FillFields(DLS_WAVE);
      const DlsTree* mirror = m_document->GetTree();
      if (mirror != nullptr && m_shown.wave >= 0 &&
          static_cast<size_t>(m_shown.wave) < mirror->waves.size()) {
        const WaveRecord& wave = mirror->waves[static_cast<size_t>(m_shown.wave)];
        const int bytes = wave.bitsPerSample / 8 * wave.sampleCount;
        m_waveFormat->SetLabel(wxString::Format(
            _("Properties :\n\t\t- Size : %d Bytes (%.1f Kb)\n\t\t- Frequency : %d \n\t\t- "
              "Channel nb : %d \n\t\t- Bits per sample : %d"),
            bytes, bytes / 1024.0, wave.sampleRate, wave.channels, wave.bitsPerSample));
        m_waveFormat->SetSize(wxSize(280, std::max(80, m_waveFormat->GetBestSize().GetHeight())));
        m_waveFormat->Show();
      }
      break;
    }
    default:
      SetTitle(_("Properties..."));
      m_nothing->Show();
      ShowFields(false);
      break;
  }
  FitToShownControls();
  m_editsLive = true;
}

void DlsPropertiesDialog::OnText(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id < 0 || id >= FIELD_COUNT) return;
  SendFieldEdit(kFieldRows[id].infoIndex, m_fields[id]->GetValue());
}

void DlsPropertiesDialog::SendFieldEdit(int infoIndex, const wxString& text) {
  if (!m_editsLive) return;
  DlsItemKind kind;
  kxMessage message;
  switch (ShownCode()) {
    case VM_SELECT_COLLECTION:
      kind = DLS_COLLECTION;
      message = MakeViewMessage(VM_COLLECTION_CHANGED, {m_shown.collection});
      break;
    case VM_SELECT_INSTRUMENT:
      kind = DLS_INSTRUMENT;
      message = MakeViewMessage(VM_INSTRUMENT_CHANGED, {m_shown.collection, m_shown.instrument});
      break;
    case VM_SELECT_REGION:
      kind = DLS_REGION;
      message = MakeViewMessage(VM_REGION_CHANGED,
                                {m_shown.collection, m_shown.instrument, m_shown.region});
      break;
    case VM_SELECT_WAVE:
      kind = DLS_WAVE;
      message = MakeViewMessage(VM_WAVE_CHANGED, {m_shown.collection, m_shown.wave});
      break;
    default:
      return;
  }
  m_document->SetInfo(kind, infoIndex, ToKx(text), m_shown.collection, m_shown.instrument,
                      m_shown.region, m_shown.wave);
  m_context.hub.Broadcast(&message, this);
}

void DlsPropertiesDialog::OnDlsType(wxCommandEvent& event) {
  const int type = m_document->GetCollectionType();
  if (event.GetId() == ID_OPTIONAL) {
    if (type != DLS_OPTIONAL) m_document->SetType(0, DLS_OPTIONAL);
    return;
  }
  if (type == DLS_BASIC) return;
  const int answer = CurrentPrompts().MessageBox(
      _("By changing to Basic type DLS, you may lose some articulation parameters.\n Do you want "
        "to continue?"),
      _("Warning Message"), wxYES_NO | wxCENTRE);
  if (answer != wxYES) {
    UpdateProperties();
    return;
  }
  m_document->SetType(0, DLS_BASIC);
}

void DlsPropertiesDialog::OnClose(wxCloseEvent&) { m_onClose(); }

void DlsPropertiesDialog::ViewMessageThunk(void* object, kxMessage* message) {
  static_cast<DlsPropertiesDialog*>(object)->OnViewMessage(*message);
}

void DlsPropertiesDialog::OnViewMessage(const kxMessage& message) {
  if (const auto selection = SelectionFromMessage(message)) {
    m_shown = ShownSelection(*selection);
  } else if (message.what == VM_DOC_TYPE_CHANGED) {
    m_basic->SetValue(m_document->GetCollectionType() == DLS_BASIC);
    m_optional->SetValue(m_document->GetCollectionType() == DLS_OPTIONAL);
  } else {
    return;
  }
  UpdateProperties();
}
