/*
 * Runs damaged collections through the document one at a time and collects what is wrong with the
 * result. Run writes a mutant to the work file, has OpenAndSave open and save it, then asks the
 * judge and the peer readers. Verdicts from spessasynth come in batches: the constructor has the
 * sources judged, Run queues saves and mutants, and Settle adds the last faults once the caller
 * has had that queue judged. All trials of one folder share a single work file, so they cannot
 * overlap.
 */
#include "Trials.h"

#include <kxcore/kxException.h>

#include "DlsTestCollections.h"
#include "DlsWalk.h"
#include "Judge.h"
#include "ScriptedPrompts.h"
#include "document/DlsDocument.h"
#include "hub/TextCrossing.h"

namespace damage {

// Overwrites the file at `path`, so give it a scratch copy. A refusal shows as `opened` false,
// whether Open returned false or threw; `refusal` has text only when it threw.
Opening OpenAndSave(const std::string& path) {
  Opening opening;
  ScriptedPrompts prompts;
  ListenerHub hub;
  DlsDocument document(hub, nullptr);
  try {
    opening.opened = document.Open(ToWx(path.c_str()));
  } catch (const kxException& error) {
    opening.refusal = error.what();
  }
  if (!opening.opened) return opening;
  opening.report = ToUtf8(document.TakeDamageReport());
  // The Yes is lined up before Save, and only where there is a report.
  if (!opening.report.empty()) prompts.Answer(wxYES);
  try {
    if (!document.Save(wxString(), false)) opening.saveFailure = "the document did not save";
  } catch (const kxException& error) {
    opening.saveFailure = error.what();
  }
  opening.saved = dlstest::ReadBytes(path);
  return opening;
}

// `m_sourceReports` takes its size from the member, since the parameter has been moved from by
// then; this relies on `m_sources` being declared first.
Trials::Trials(std::vector<Source> sources, Peers& peers, std::string folder,
               std::vector<std::string> kinds)
    : m_sources(std::move(sources)),
      m_peers(peers),
      m_folder(std::move(folder)),
      m_kinds(std::move(kinds)),
      m_sourceReports(m_sources.size()) {
  for (const Source& source : m_sources) {
    m_sourceHashes.push_back(m_peers.QueueForSpessasynth(source.image));
  }
  // Judged here because PeerFaults asks for the sources' verdicts during the first runs already.
  m_peers.JudgeQueue();
}

Mutant Trials::MutantOf(uint64_t seed, uint64_t index) const {
  const Source& source = SourceOf(index);
  // With nine sources, indexes 0 to 8 give them whole, and index 20 gives a mutant of source 20 %
  // 9 = 2.
  if (index < m_sources.size()) return {"Whole", "unchanged", source.image, {}, {}};
  return MakeMutant(source.image, seed, index, m_kinds);
}

const std::string& Trials::SourceReport(const Source& source) {
  // The position comes from the address, so `source` must be an element of `m_sources`, not a
  // copy. The optional tells a source not opened yet from one that opened without a report.
  std::optional<std::string>& report =
      m_sourceReports[static_cast<size_t>(&source - m_sources.data())];
  if (!report) {
    // At the mutants' path, which the report names.
    dlstest::WriteBytes(WorkPath(), source.image);
    report = OpenAndSave(WorkPath()).report;
  }
  return *report;
}

// Every save loads in libinstpatch and dlsdump where they read the source
// (libinstpatch warns of a region's condition chunk, which a collection
// may hold); spessasynth is asked of a save that differs from its mutant,
// where it reads the source.
std::vector<std::string> Trials::PeerFaults(const Source& source, const Mutant& mutant,
                                            const Bytes& saved, Outcome& outcome) {
  std::vector<std::string> faults;
  const auto [instpatchOfSource, dlsdumpOfSource] = m_peers.Libraries(source.image);
  const auto [instpatch, dlsdump] = m_peers.Libraries(saved);
  if (!instpatch.loads && instpatchOfSource.loads)
    faults.push_back("[peers] libinstpatch refuses the save: " + instpatch.said);
  if (!dlsdump.loads && dlsdumpOfSource.loads)
    faults.push_back("[peers] dlsdump refuses the save: " + dlsdump.said);
  const size_t s = static_cast<size_t>(&source - m_sources.data());
  // A save equal to its mutant cannot fare worse than it, so nothing is queued.
  if (saved != mutant.image && m_peers.Spessasynth(m_sourceHashes[s]).loads) {
    outcome.askSpessasynth = true;
    outcome.saved = m_peers.QueueForSpessasynth(saved);
    outcome.mutant = m_peers.QueueForSpessasynth(mutant.image);
  }
  return faults;
}

void Trials::Settle(Outcome& outcome) const {
  if (!outcome.askSpessasynth) return;
  const Verdict verdict = m_peers.Spessasynth(outcome.saved);
  // The save is at fault only where the mutant itself loads.
  if (!verdict.loads && m_peers.Spessasynth(outcome.mutant).loads) {
    outcome.faults.push_back("[peers] spessasynth refuses the save but loads the file: " +
                             verdict.said);
  }
}

Outcome Trials::Run(const Source& source, const Mutant& mutant) {
  Outcome outcome;
  // Fetched before the mutant is written, because the first call for a source uses the same work
  // file.
  const std::string& sourceReport = SourceReport(source);
  const std::string path = WorkPath();
  dlstest::WriteBytes(path, mutant.image);
  const Opening opening = OpenAndSave(path);
  outcome.report = opening.report;
  std::vector<std::string>& faults = outcome.faults;
  if (!opening.opened) {
    if (dlstest::ReadBytes(path) != mutant.image) {
      faults.push_back("[refused] the refused file did not stay as it was");
    }
    // A whole source must open; for a mutant, JudgeRefusal decides whether the refusal stands.
    if (mutant.kind == "Whole") {
      faults.push_back("[refused] the document refused it: " + opening.refusal);
    } else if (const auto refused = JudgeRefusal(mutant.image, opening.refusal)) {
      faults.push_back(*refused);
    }
    return outcome;
  }
  if (!opening.saveFailure.empty()) {
    faults.push_back("[saved] " + opening.saveFailure);
    return outcome;
  }
  // This assignment replaces the list, so faults added earlier on this path would be lost.
  faults = Judge({source.image, mutant.image, opening.saved, opening.report, mutant.touched,
                  mutant.copied, mutant.resized, sourceReport});
  // A source that disagrees with itself may open with a report even when whole.
  if (mutant.kind == "Whole" && !opening.report.empty() &&
      ReadCollection(source.image).Disagreements().empty()) {
    faults.push_back("[whole] a whole collection opened with a report");
  }
  for (std::string& fault : PeerFaults(source, mutant, opening.saved, outcome)) {
    faults.push_back(std::move(fault));
  }
  return outcome;
}

}  // namespace damage
