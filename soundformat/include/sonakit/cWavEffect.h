/* Effects over the whole sample data of a WAVE tree (8- or 16-bit PCM). The
   data is taken as one sequence of samples; channels are not told apart. */
#ifndef SONAKIT_CWAVEFFECT_H
#define SONAKIT_CWAVEFFECT_H

#include "cDlsTree.h"
#include "cTypes.h"

SONAKIT_API cBool cWavEffect_Volume(cDlsRoot* root, double factor);
SONAKIT_API cBool cWavEffect_Normalize(cDlsRoot* root);
SONAKIT_API cBool cWavEffect_Reverse(cDlsRoot* root);
SONAKIT_API cBool cWavEffect_FadeIn(cDlsRoot* root);
SONAKIT_API cBool cWavEffect_FadeOut(cDlsRoot* root);
SONAKIT_API cBool cWavEffect_Mute(cDlsRoot* root);

#endif
