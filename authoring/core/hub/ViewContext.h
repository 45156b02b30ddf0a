// What a view or dialog is handed when it is created: the document, the
// synthesizer holder, the hub it listens and announces on, and the main
// frame's services. It owns none of them; all outlive the views. The
// document and the holder are null while the program has none.
#ifndef MELVANE_CORE_HUB_VIEWCONTEXT_H
#define MELVANE_CORE_HUB_VIEWCONTEXT_H

class DlsDocument;
class FrameServices;
class ListenerHub;
class SynthesizerLibrary;

struct ViewContext {
  DlsDocument* document;
  SynthesizerLibrary* synthesizer;
  ListenerHub& hub;
  FrameServices& services;
};

#endif  // MELVANE_CORE_HUB_VIEWCONTEXT_H
