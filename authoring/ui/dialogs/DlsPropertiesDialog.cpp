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

}  // namespace

DlsPropertiesDialog::DlsPropertiesDialog(wxWindow* parent, const ViewContext& context, int code,
                                         int collection, int instrument, int region,
                                         int articulation, int wave, std::function<void()> onClose)
    : wxDialog(parent, wxID_ANY, wxString()),
      m_context(context),
      m_onClose(std::move(onClose)),
      m_document(context.document),
      m_code(code),
      m_collection(collection),
      m_instrument(instrument),
      m_region(region),
      m_articulation(articulation),
      m_wave(wave) {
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
  switch (m_code) {
    case VM_SELECT_COLLECTION:
      return m_collection == -1 ? kNone : m_code;
    case VM_SELECT_INSTRUMENT:
      return m_instrument == -1 ? kNone : m_code;
    case VM_SELECT_REGION:
      return m_region == -1 ? kNone : m_code;
    case VM_SELECT_WAVE:
      return m_wave == -1 ? kNone : m_code;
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
        m_document->GetInfo(static_cast<DlsItemKind>(kind), kFieldRows[id].infoIndex, m_collection,
                            m_instrument, m_region, m_wave);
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
      if (mirror != nullptr && m_wave >= 0 && static_cast<size_t>(m_wave) < mirror->waves.size()) {
        const WaveRecord& wave = mirror->waves[static_cast<size_t>(m_wave)];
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
      message = MakeViewMessage(VM_COLLECTION_CHANGED, {m_collection});
      break;
    case VM_SELECT_INSTRUMENT:
      kind = DLS_INSTRUMENT;
      message = MakeViewMessage(VM_INSTRUMENT_CHANGED, {m_collection, m_instrument});
      break;
    case VM_SELECT_REGION:
      kind = DLS_REGION;
      message = MakeViewMessage(VM_REGION_CHANGED, {m_collection, m_instrument, m_region});
      break;
    case VM_SELECT_WAVE:
      kind = DLS_WAVE;
      message = MakeViewMessage(VM_WAVE_CHANGED, {m_collection, m_wave});
      break;
    default:
      return;
  }
  m_document->SetInfo(kind, infoIndex, ToKx(text), m_collection, m_instrument, m_region, m_wave);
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
  const auto index = [&message](uint32 position) { return ViewMessageIndex(message, position); };
  switch (message.what) {
    case VM_DOC_TYPE_CHANGED:
      m_basic->SetValue(m_document->GetCollectionType() == DLS_BASIC);
      m_optional->SetValue(m_document->GetCollectionType() == DLS_OPTIONAL);
      break;
    case VM_SELECT_NONE:
    case VM_SELECT_WAVE_SETTING:
      m_code = VM_SELECT_NONE;
      m_collection = m_instrument = m_region = m_articulation = m_wave = -1;
      break;
    case VM_SELECT_COLLECTION:
    case VM_SELECT_INSTRUMENT:
    case VM_SELECT_REGION:
    case VM_SELECT_ARTICULATION:
      m_code = static_cast<int>(message.what);
      m_collection = index(0);
      m_instrument = index(1);
      m_region = index(2);
      m_articulation = index(3);
      m_wave = index(4);
      break;
    case VM_SELECT_WAVE:
      m_code = VM_SELECT_WAVE;
      m_collection = index(0);
      m_wave = index(1);
      m_instrument = m_region = m_articulation = -1;
      break;
    default:
      return;
  }
  UpdateProperties();
}
