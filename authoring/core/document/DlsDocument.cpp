#include "document/DlsDocument.h"

DlsDocument::DlsDocument(ListenerHub& hub, SynthesizerLibrary* synthesizer)
    : m_hub(hub), m_synthesizer(synthesizer) {}

DlsDocument::~DlsDocument() = default;
