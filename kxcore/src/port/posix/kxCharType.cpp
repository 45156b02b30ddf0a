// Character classification in the user's locale, as the environment (LANG,
// LC_ALL, LC_CTYPE) names it.
#include <locale.h>

#include <cctype>

#include "kxcore/kxByteOrder.h"

namespace {

// The user's character-type locale, made once; the "C" locale when the
// environment names none that the system knows.
locale_t UserLocale() {
  static const locale_t locale = [] {
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    return user != static_cast<locale_t>(0)
               ? user
               : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

struct CharClass {
  int (*test)(int, locale_t);
  uint16 flag;
};

constexpr CharClass kClasses[] = {
    {isupper_l, C1_UPPER}, {islower_l, C1_LOWER},   {isdigit_l, C1_DIGIT},
    {isspace_l, C1_SPACE}, {ispunct_l, C1_PUNCT},   {iscntrl_l, C1_CNTRL},
    {isblank_l, C1_BLANK}, {isxdigit_l, C1_XDIGIT}, {isalpha_l, C1_ALPHA},
};

}  // namespace

uint16 kxMSW_ctype(char c) {
  locale_t locale = UserLocale();
  if (locale == static_cast<locale_t>(0)) return 0;
  int character = static_cast<unsigned char>(c);
  uint16 flags = 0;
  for (const CharClass& charClass : kClasses) {
    if (charClass.test(character, locale)) flags |= charClass.flag;
  }
  return flags;
}
