// Judges what the program saved from a damaged copy of a whole collection,
// against the collection as it was, with nothing but the judge's own walker
// and the text of the damage report. Each fault is one line that starts
// with the rule it breaks in brackets:
//   [owner]    something stands under an instrument that did not hold it;
//   [samples]  a region plays other format or sample bytes than the
//              source's and than every best reading of the file's pool
//              table gives it (where the damage changed its wave: other
//              than a stretch of the bytes that stand for the wave's
//              samples in the file, fewer where bytes were lost, the
//              damage's own among them where it put or wrote bytes there,
//              and the rest of the wave's list where it changed the
//              header of the samples' chunk; never another wave's header
//              or samples), or an item's bytes changed where the damage
//              did not touch it;
//   [unnamed]  an item the save lost is neither named by the report nor
//              touched by the damage, or a wave that held two different
//              copies of a chunk, or an instrument of the file without a
//              header, or one the root holds outside its first instrument
//              list (where the file's sizes agree), is not named;
//   [needless] the report names as lost an item the save could have kept
//              (its bytes and its owner whole in the file, the samples of
//              a region's wave whole there and told by the pool table), or
//              the file opened with another report than the source's own
//              where the damage changed pad bytes alone;
//   [names]    the report names a wave without its name, or misnames it;
//              names one wave twice among those removed and those that
//              could not be read, or as removed one the save holds; or
//              names as removed more regions of an instrument than it
//              lost; or names among the instruments left out one the root
//              of a file whose sizes agree holds not there;
//   [refused]  the program refused the file whole though a wave of it can
//              be played (JudgeRefusal);
//   [counts]   a count of the report is not what the file and the save
//              hold: waves read and announced, instruments announced,
//              either count worded as read of announced where more were
//              read or as read past announced where no more were,
//              chunks removed (and items where they do not stand counted),
//              chunks mended (each damaged chunk once, counted from the
//              file and the save's waves where the file is plain enough to
//              tell them), pool table offsets mended, bytes after the form
//              left out;
//              or an instrument announces more regions than it holds and
//              the report does not say so;
//   [silent]   the file opened with no report, yet it disagrees with itself
//              or the save differs from it;
//   [tables]   the save disagrees with its own tables and counts;
//   [guessed]  a region plays a wave although its pool table entry lands
//              on no wave under any reading of the file's table and is not
//              the one entry left with one wave between entries that
//              landed: only a guess gave it that wave;
//   [frames]   a wave cut short kept other than its whole frames, or its
//              loops were not brought inside them;
//   [undecided] not a fault: the best readings of the file's pool table
//              (PoolReading.h) explain it as well and give a region's entry
//              different waves, and the save plays one the source did not
//              (one of them may read the table as written for a pool
//              after the collection's);
//              or an INFO list standing last in an instrument's last region
//              is as long as the instrument is declared longer than its
//              items (the region lost as many bytes, or the instrument lost
//              an item of that size), and the save names the instrument as
//              the second reading does; the line says the two readings.
// An item is touched when a byte range the damage changed meets its own
// bytes: a region's list; a wave's list (not its pool table entry), and,
// for its loss, the header of its pool with its entry or the table's header
// (then nothing tells where it stood); an instrument's list outside its
// regions, and, for its loss, the headers of its own list and items (never
// those of the instrument list or the form that hold it). Bytes
// inserted, and the sizes set to hold them, touch nothing where the
// mutant's sizes all agree; else bytes inserted touch the item they fall
// inside. A pool table the damage put into the root before another is a
// stale one a writer left: the table after it is the file's. A wave is
// whole in the file when the file's pool holds it with the same format,
// samples and name, the pool's waves found where their headers stand where
// bytes lost or put in moved them (DlsWalk.h). The
// source's waves are those of the first pool in its root, or of the next
// one where the damage changed the first one's header so that no pool list
// begins there: a reader then finds that one first. A saved
// wave no source item accounts for is no fault only when it is a byte copy
// of a wave whose list the damage copied; a saved instrument, only when it
// is a copy of an instrument whose list the damage copied (the same header,
// and regions of the same ranges and loops that play the same wave bytes);
// a saved region an instrument did not hold, only when it is such a copy of
// a region whose list the damage copied, and the instrument held that
// region or the damage inserted bytes into it.
#ifndef MELVANE_TESTS_DAMAGE_JUDGE_H
#define MELVANE_TESTS_DAMAGE_JUDGE_H

#include <optional>
#include <string>
#include <vector>

#include "DlsWalk.h"
#include "ReportText.h"

namespace damage {

inline const std::vector<Range> kNoRanges;
inline const std::string kNoReport;

struct Trial {
  const Bytes& source;
  const Bytes& mutant;
  const Bytes& saved;
  const std::string& report;
  const std::vector<Range>& touched;
  const std::vector<Range>& copied;  // the bytes of the source the damage copied
  // The size fields the damage set to hold what it put in or took out.
  const std::vector<Range>& resized = kNoRanges;
  // What the program reported of the source itself.
  const std::string& sourceReport = kNoReport;
};

// Whether a fault line is an undecided one, which fails no run.
bool Undecided(const std::string& fault);

// The fault of refusing the damaged file `mutant` whole, for `why`; none
// where no wave of it can be played, which leaves nothing to keep.
std::optional<std::string> JudgeRefusal(const Bytes& mutant, const std::string& why);

std::vector<std::string> Judge(const Trial& trial);

// The rule a fault line breaks: its bracketed tag.
std::string RuleOf(const std::string& fault);

// The loops `loops` become in a wave cut to `frames` sample frames: a loop
// that starts past them goes, one that ends past them ends at the last.
std::vector<Loop> FitLoops(const std::vector<Loop>& loops, uint32_t frames);

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_JUDGE_H
