// The pattern matcher over the system's POSIX regular expressions.
#include "kxcore/kxStringMatcher.h"

#include <regex.h>

#include <new>
#include <string>

#include "kxcore/kxString.h"

struct kxCompiledPattern {
  regex_t regex;
  // The regular expression compiled, kept so that copies compile their own.
  kxString expression;
};

namespace {

// Characters that stand for themselves after a backslash in a wildcard
// pattern and are literal in a basic regular expression as they are.
bool IsLiteralWhenEscaped(char c) {
  return c == '(' || c == ')' || c == ',' || c == '?' || c == '|';
}

// The basic regular expression that matches the whole text against the
// wildcard pattern.
kxString TranslateWildcards(const char* pattern) {
  kxString expression("^\\(");
  for (const char* p = pattern; *p != '\0'; ++p) {
    switch (*p) {
      case '*':
        expression << ".*";
        break;
      case '?':
        expression << '.';
        break;
      case ',':
      case '|':
        expression << "\\|";
        break;
      case '(':
        expression << "\\(";
        break;
      case ')':
        expression << "\\)";
        break;
      case '.':
        expression << "\\.";
        break;
      case '\\':
        if (p[1] == '\0') break;  // a final backslash adds nothing
        ++p;
        if (!IsLiteralWhenEscaped(*p)) expression << '\\';
        expression << *p;
        break;
      default:
        expression << *p;
        break;
    }
  }
  expression << "\\)$";
  return expression;
}

}  // namespace

kxStringMatcher::kxStringMatcher() : m_compiled(false), m_pattern(nullptr) {}

kxStringMatcher::kxStringMatcher(const char* pattern) : kxStringMatcher() {
  SetPattern(pattern, true);
}

kxStringMatcher::kxStringMatcher(const kxStringMatcher& other) : kxStringMatcher() {
  *this = other;
}

kxStringMatcher& kxStringMatcher::operator=(const kxStringMatcher& other) {
  if (this == &other) return *this;
  Release();
  if (other.m_compiled) SetPattern(other.m_pattern->expression.c_str(), false);
  return *this;
}

kxStringMatcher::~kxStringMatcher() { Release(); }

void kxStringMatcher::Release() {
  if (m_pattern != nullptr) {
    regfree(&m_pattern->regex);
    delete m_pattern;
  }
  m_pattern = nullptr;
  m_compiled = false;
}

bool kxStringMatcher::SetPattern(const char* pattern, bool wildcard) {
  Release();
  if (pattern == nullptr) return false;
  kxString expression = wildcard ? TranslateWildcards(pattern) : kxString(pattern);
  auto* compiled = new (std::nothrow) kxCompiledPattern;
  if (compiled == nullptr) return false;
  compiled->expression = expression;
  if (regcomp(&compiled->regex, expression.c_str(), 0) != 0) {
    delete compiled;
    return false;
  }
  m_pattern = compiled;
  m_compiled = true;
  return true;
}

bool kxStringMatcher::Match(const char* text) const {
  if (!m_compiled) return false;
  return regexec(&m_pattern->regex, text != nullptr ? text : "", 0, nullptr, 0) == 0;
}
