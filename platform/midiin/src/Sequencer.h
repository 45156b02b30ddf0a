// Opening the ALSA sequencer for this program.
#ifndef MELMIDI_SEQUENCER_H
#define MELMIDI_SEQUENCER_H

#include <alsa/asoundlib.h>

namespace melmidi {

// The default sequencer opened for input under the program's client name;
// null when there is none.
snd_seq_t* OpenSequencer();

}  // namespace melmidi

#endif
