// kxStringMatcher: matches texts against a wildcard pattern or a POSIX basic
// regular expression.
#ifndef KXCORE_KXSTRINGMATCHER_H
#define KXCORE_KXSTRINGMATCHER_H

#include "kxcore/kxDefs.h"

// The compiled pattern record of the regular-expression engine.
struct kxCompiledPattern;

class KX_EXPORT kxStringMatcher {
 public:
  kxStringMatcher();
  // A wildcard pattern.
  explicit kxStringMatcher(const char* pattern);
  kxStringMatcher(const kxStringMatcher& other);
  kxStringMatcher& operator=(const kxStringMatcher& other);
  ~kxStringMatcher();

  // Compiles pattern, translated from wildcards when wildcard is true ('*',
  // '?', ',' or '|' between alternatives, '\' escaping). False when it does
  // not compile; the matcher then matches nothing.
  bool SetPattern(const char* pattern, bool wildcard);
  // Whether the compiled pattern matches text.
  bool Match(const char* text) const;

 private:
  void Release();

  bool m_compiled;
  kxCompiledPattern* m_pattern;  // owned
};

#endif  // KXCORE_KXSTRINGMATCHER_H
