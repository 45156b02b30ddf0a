// The process's environment variables, and the expansion of references to
// them inside a text.
#ifndef KXCORE_KXENV_H
#define KXCORE_KXENV_H

#include "kxcore/kxString.h"

// True when the variable is set; its value is then stored into *value when
// value is given. An unset variable leaves *value untouched.
KX_EXPORT bool kxGetEnv(const kxString& name, kxString* value);

// Sets the variable to value, or removes it when value is null. False (and
// logged) when the environment refuses the name.
KX_EXPORT bool kxSetEnv(const kxString& name, const char* value);

// The text with $NAME, ${NAME}, $(NAME) and %NAME% replaced by the values of
// the variables that are set. References to unset variables stay as written;
// a backslash before '$' or '%' stands for that character alone.
KX_EXPORT kxString kxExpandEnvVars(const kxString& text);

#endif  // KXCORE_KXENV_H
