// The one open DLS collection that the editor works on, with the mirror of
// its structure that the views walk.
#ifndef MELVANE_CORE_DOCUMENT_DLSDOCUMENT_H
#define MELVANE_CORE_DOCUMENT_DLSDOCUMENT_H

class ListenerHub;
class SynthesizerLibrary;

class DlsDocument {
 public:
  // `hub` receives the document's view messages; `synthesizer` (not owned,
  // may be null) receives its audition images.
  DlsDocument(ListenerHub& hub, SynthesizerLibrary* synthesizer);
  virtual ~DlsDocument();

  DlsDocument(const DlsDocument&) = delete;
  DlsDocument& operator=(const DlsDocument&) = delete;

 private:
  ListenerHub& m_hub;
  SynthesizerLibrary* m_synthesizer;
};

#endif  // MELVANE_CORE_DOCUMENT_DLSDOCUMENT_H
